// The ten built-in presets, in the order of the preset selector. Layers are
// loose (no container); they are wrapped when applied to a circle.

import { curve, main, orbit, pulse, repeat, rotate, sub, transform } from './preset-layers.js';

const PI = Math.PI;

export const BASE_PRESET = Object.freeze({
  type: 'preset',
  baseColor: '#00ffff',
  subColor: '#ff00ff',
  opacity: 1,
  radius: 1.5,
  speed: 1,
  intensity: 1.5,
  layers: Object.freeze([]),
});

function preset(name, nameJa, baseColor, subColor, layers, extra = {}) {
  return { ...BASE_PRESET, name, nameEn: name, nameJa, baseColor, subColor, layers, ...extra };
}

const classic = preset('Classic', '正統派アルカニクス', '#44aaff', '#88ccff', [
  main('classic-outer-ornate', 'Ring_Ornate', { radius: 1.5 }, rotate(0.03)),
  main('classic-rune-ring-outer', 'Rune_Ring', { radius: 1.28, count: 36 }, rotate(-0.04)),
  main(
    'classic-outer-band',
    'Ring_Band',
    { innerRadius: 1.15, outerRadius: 1.18, opacity: 0.35 },
    rotate(0),
  ),
  main('classic-hexagram', 'Shape_Hexagram', { radius: 1.1, vertices: 3 }, rotate(0.06)),
  sub('classic-inner-double', 'Ring_Double', { radius: 0.78 }, rotate(-0.02)),
  sub('classic-pentagram', 'Shape_Pentagram', { radius: 0.55, points: 5, step: 2 }, rotate(-0.08)),
  main('classic-inner-runes', 'Rune_Ring', { radius: 0.42, count: 12 }, rotate(0.1)),
  sub(
    'classic-center-polygon',
    'Shape_Polygon',
    { radius: 0.25, sides: 6, rotation: 0 },
    rotate(0.15),
  ),
  main('classic-core-light', 'Effect_Core', { radius: 0.12 }, pulse(2.5, 0.08)),
  sub('classic-aura', 'Effect_Aura', { radius: 0.6, opacity: 0.15 }, pulse(1.5, 0.06)),
]);

const runic = preset('Runic', 'ルーン円環', '#8866ff', '#cc44ff', [
  main('runic-outer-ornate', 'Ring_Ornate', { radius: 1.55 }, rotate(0.03)),
  main('runic-outer-runes', 'Rune_Ring', { radius: 1.35, count: 36 }, rotate(0.08)),
  sub(
    'runic-mid-band',
    'Ring_Band',
    { innerRadius: 1.1, outerRadius: 1.17, opacity: 0.3 },
    rotate(-0.04),
  ),
  sub('runic-mid-runes', 'Rune_Ring', { radius: 0.95, count: 24 }, rotate(-0.12)),
  main('runic-inner-runes', 'Rune_Ring', { radius: 0.55, count: 12 }, rotate(0.18)),
  main('runic-center-symbol', 'Shape_Hexagram', { radius: 0.35 }, rotate(-0.25)),
  sub('runic-aura', 'Effect_Aura', { radius: 0.7, opacity: 0.15 }, pulse(1.8, 0.08)),
  main(
    'runic-particles',
    'Effect_Particles',
    { radius: 1.2, count: 50, size: 0.016 },
    rotate(-0.02),
  ),
  main('runic-core', 'Effect_Core', { radius: 0.12 }, pulse(3, 0.1)),
]);

const demonic = preset('Demonic', '悪魔召喚', '#ff2222', '#880000', [
  main('demonic-outer-ornate', 'Ring_Ornate', { radius: 1.55 }, rotate(0.03)),
  main('demonic-outer-runes', 'Rune_Ring', { radius: 1.35, count: 30 }, rotate(-0.05)),
  sub(
    'demonic-outer-band',
    'Ring_Band',
    { innerRadius: 1.12, outerRadius: 1.19, opacity: 0.3 },
    rotate(0.04),
  ),
  main(
    'demonic-pentagram-main',
    'Shape_Pentagram',
    { radius: 1.02 },
    rotate(0.07, curve(0.12, 0.23, 0.4)),
  ),
  sub('demonic-inner-double', 'Ring_Double', { radius: 0.72 }, rotate(-0.06)),
  sub('demonic-inner-pentagram', 'Shape_Pentagram', { radius: 0.52 }, rotate(-0.11)),
  main('demonic-inner-runes', 'Rune_Ring', { radius: 0.38, count: 10 }, rotate(0.14)),
  sub('demonic-vertex-flames', 'Effect_Core', { radius: 0.06 }, pulse(3.5, 0.08), {
    repeat: repeat(5, 1.02, -PI / 2, true),
  }),
  sub(
    'demonic-particles',
    'Effect_Particles',
    { radius: 1.1, count: 55, size: 0.018 },
    rotate(0.03),
  ),
  main('demonic-dark-aura', 'Effect_Aura', { radius: 0.85, opacity: 0.22 }, pulse(2.2, 0.1), {
    color: '#220000',
  }),
  main('demonic-core', 'Effect_Core', { radius: 0.14 }, pulse(3.3, 0.14), { color: '#ff2222' }),
]);

const grand = preset(
  'Grand Spell',
  '極大魔法',
  '#ffcc33',
  '#ff9900',
  [
    main('grand-outer-ornate', 'Ring_Ornate', { radius: 1.7 }, rotate(0.05)),
    main('grand-outer-runes', 'Rune_Ring', { radius: 1.5, count: 48 }, rotate(-0.04)),
    sub(
      'grand-main-spiro',
      'Shape_Spirograph',
      { R: 1.05, r: 0.28, d: 0.5 },
      rotate(0.08, curve(0.18, 0.22, 0)),
    ),
    main('grand-main-hexagram', 'Shape_Hexagram', { radius: 1 }, rotate(-0.06)),
    sub(
      'grand-satellite-system',
      'Ring_Band',
      { innerRadius: 0.25, outerRadius: 0.3, opacity: 0.35 },
      rotate(0.35, curve(0.12, 0.35, 0.7)),
      {
        repeat: repeat(4, 1.05, 0, true),
        children: [
          main('satellite-runes', 'Rune_Ring', { radius: 0.33, count: 12 }, rotate(-0.45)),
          main('satellite-shape', 'Shape_Hexagram', { radius: 0.21 }, rotate(0.5)),
        ],
      },
    ),
    sub('grand-center-core', 'Effect_Core', { radius: 0.18 }, pulse(2.6, 0.12)),
  ],
  { radius: 1.7 },
);

const celestial = preset('Celestial', '天体観測', '#66ccff', '#99bbff', [
  main('celestial-outer-ornate', 'Ring_Ornate', { radius: 1.55 }, rotate(0.03)),
  main('celestial-zodiac-runes', 'Rune_Ring', { radius: 1.35, count: 36 }, rotate(-0.04)),
  sub(
    'orbit-ring-a',
    'Shape_Polygon',
    { radius: 0.72, sides: 128, rotation: 0 },
    rotate(0.15, curve(0.15, 0.25, 0)),
    {
      transform: transform([1.25, 1, 1], [0, 0, 0.4]),
      children: [
        sub('planet-a', 'Effect_Core', { radius: 0.08 }, orbit(0.72, 0.7, 0, curve(0.2, 0.3, 1.1))),
      ],
    },
  ),
  sub(
    'orbit-ring-b',
    'Shape_Polygon',
    { radius: 0.52, sides: 128, rotation: 0 },
    rotate(0.25, curve(0.12, 0.2, 0.9)),
    {
      transform: transform([1, 1.3, 1], [0, 0, -0.6]),
      children: [main('planet-b', 'Effect_Core', { radius: 0.06 }, orbit(0.52, 1.1, 0.7 * PI))],
    },
  ),
  main('orbit-ring-c', 'Shape_Polygon', { radius: 0.38, sides: 128, rotation: 0 }, rotate(0.35), {
    transform: transform([1.15, 1, 1], [0, 0, 1.2]),
    children: [sub('planet-c', 'Effect_Core', { radius: 0.05 }, orbit(0.38, 1.5, 1.3 * PI))],
  }),
  main(
    'star-particles',
    'Effect_Particles',
    { radius: 1.25, count: 90, size: 0.018 },
    rotate(-0.015),
  ),
  main('sun-core', 'Effect_Core', { radius: 0.22 }, pulse(1.8, 0.12), { color: '#ffaa00' }),
  main('sun-aura', 'Effect_Aura', { radius: 0.35, opacity: 0.18 }, pulse(1.2, 0.08), {
    color: '#ffcc44',
  }),
]);

const chrono = preset('Chrono', '時空アルカニクス', '#66ffcc', '#00aaff', [
  main('chrono-outer-ornate', 'Ring_Ornate', { radius: 1.55 }, rotate(0.03, curve(0.08, 0.15, 0))),
  sub('chrono-warp-ring-a', 'Ring_Double', { radius: 1.2 }, rotate(0.06, curve(0.35, 0.18, 0)), {
    transform: transform([1.3, 0.85, 1], [0, 0, 0.3]),
  }),
  sub(
    'chrono-warp-ring-b',
    'Ring_Double',
    { radius: 1.05 },
    rotate(-0.08, curve(0.3, 0.22, 0.7)),
    { transform: transform([0.85, 1.25, 1], [0, 0, -0.5]) },
  ),
  main(
    'chrono-runes',
    'Rune_Ring',
    { radius: 1.38, count: 30 },
    rotate(-0.05, curve(0.2, 0.12, 0.4)),
  ),
  sub(
    'chrono-distortion-outer',
    'Shape_Spirograph',
    { R: 0.88, r: 0.22, d: 0.45 },
    rotate(0.1, curve(0.4, 0.25, 0.3)),
  ),
  main(
    'chrono-distortion-inner',
    'Shape_Spirograph',
    { R: 0.5, r: 0.15, d: 0.28 },
    rotate(-0.15, curve(0.35, 0.3, 0.9)),
  ),
  sub(
    'chrono-rift-nodes',
    'Effect_Core',
    { radius: 0.06 },
    orbit(0.2, 0.8, 0, curve(0.5, 0.35, 0.5)),
    { repeat: repeat(5, 0.88, 0, true) },
  ),
  main(
    'chrono-particles',
    'Effect_Particles',
    { radius: 1.2, count: 65, size: 0.015 },
    rotate(0.04, curve(0.3, 0.2, 0.2)),
  ),
  sub('chrono-aura', 'Effect_Aura', { radius: 0.55, opacity: 0.18 }, pulse(1.5, 0.12)),
  main('chrono-core', 'Effect_Core', { radius: 0.14 }, pulse(3.2, 0.12, curve(0.3, 0.18, 0))),
]);

const cyber = preset('Cyber', 'サイバー召喚陣', '#00ffaa', '#44ddff', [
  main('cyber-outer-double', 'Ring_Double', { radius: 1.5 }, rotate(0.06)),
  main('cyber-data-bits-outer', 'Rune_Bits', { radius: 1.25, count: 56 }, rotate(-0.12)),
  sub('cyber-data-bits-inner', 'Rune_Bits', { radius: 0.86, count: 36 }, rotate(0.2)),
  sub(
    'cyber-main-grid',
    'Shape_Polygon',
    { radius: 0.74, sides: 8, rotation: PI / 8 },
    rotate(-0.1, curve(0.18, 0.35, 0.4)),
  ),
  main(
    'cyber-satellite-nodes',
    'Effect_Core',
    { radius: 0.05 },
    orbit(0.14, 1.2, 0, curve(0.22, 0.5, 1.2)),
    {
      repeat: repeat(6, 1.03, 0, true),
      children: [
        sub(
          'cyber-satellite-ring',
          'Ring_Band',
          { innerRadius: 0.14, outerRadius: 0.18, opacity: 0.45 },
          rotate(-0.28),
        ),
      ],
    },
  ),
  sub('cyber-particles', 'Effect_Particles', { radius: 1.1, count: 80, size: 0.014 }, rotate(0.04)),
  main('cyber-core', 'Effect_Core', { radius: 0.15 }, pulse(4, 0.15)),
]);

const bloom = preset('Bloom', '開花アルカニクス', '#ff66cc', '#ff99dd', [
  main(
    'bloom-outer-ring',
    'Ring_Band',
    { innerRadius: 1.35, outerRadius: 1.5, opacity: 0.28 },
    rotate(0.05),
  ),
  sub(
    'bloom-flower-main',
    'Shape_Flower',
    { radius: 0.95, petals: 12 },
    rotate(-0.08, curve(0.18, 0.28, 0.2)),
  ),
  main('bloom-inner-flower', 'Shape_Flower', { radius: 0.52, petals: 8 }, rotate(0.12)),
  main('bloom-rune-ring', 'Rune_Ring', { radius: 1.15, count: 30 }, rotate(-0.06)),
  sub(
    'bloom-pollen-particles',
    'Effect_Particles',
    { radius: 1, count: 72, size: 0.018 },
    rotate(0.04),
  ),
  sub(
    'bloom-orbit-buds',
    'Effect_Core',
    { radius: 0.06 },
    orbit(0.12, 0.9, 0, curve(0.2, 0.4, 0.7)),
    { repeat: repeat(5, 0.82, PI / 10, true) },
  ),
  main('bloom-core', 'Effect_Core', { radius: 0.14 }, pulse(3.5, 0.16)),
]);

const celtic = preset('Celtic', 'ケルト聖域', '#55cc77', '#ddcc55', [
  main('celtic-outer-ornate', 'Ring_Ornate', { radius: 1.55 }, rotate(0.03)),
  main('celtic-sacred-runes', 'Rune_Ring', { radius: 1.35, count: 32 }, rotate(-0.04)),
  sub(
    'celtic-mid-band',
    'Ring_Band',
    { innerRadius: 1.08, outerRadius: 1.15, opacity: 0.3 },
    rotate(0.06),
  ),
  sub(
    'celtic-knotwork-outer',
    'Shape_Spirograph',
    { R: 0.92, r: 0.23, d: 0.42 },
    rotate(-0.05, curve(0.1, 0.2, 0.5)),
  ),
  main('celtic-triquettra', 'Shape_Flower', { radius: 0.65, petals: 3 }, rotate(0.08)),
  sub(
    'celtic-knotwork-inner',
    'Shape_Spirograph',
    { R: 0.48, r: 0.14, d: 0.26 },
    rotate(-0.1),
  ),
  sub('celtic-sanctuary-aura', 'Effect_Aura', { radius: 0.7, opacity: 0.15 }, pulse(1.5, 0.08)),
  main('celtic-center-core', 'Effect_Core', { radius: 0.14 }, pulse(2.2, 0.11)),
]);

const dense = preset('Dense', '高密度曼荼羅', '#ffaa33', '#ff6600', [
  main('outer-ring', 'Ring_Ornate', { radius: 1.5 }, rotate(0.05)),
  main('outer-rune-ring', 'Rune_Ring', { radius: 1.35, count: 56 }, rotate(-0.06)),
  sub(
    'mid-band',
    'Ring_Band',
    { innerRadius: 1.1, outerRadius: 1.18, opacity: 0.35 },
    rotate(0.08),
  ),
  sub(
    'outer-mandala',
    'Shape_Spirograph',
    { R: 0.95, r: 0.25, d: 0.48 },
    rotate(-0.04, curve(0.12, 0.22, 0)),
  ),
  main('hex-layer', 'Shape_Hexagram', { radius: 0.82 }, rotate(0.07)),
  main('inner-mandala', 'Shape_Spirograph', { R: 0.55, r: 0.15, d: 0.3 }, rotate(-0.1)),
  sub('squares', 'Shape_Polygon', { radius: 0.68, sides: 4, rotation: 0 }, rotate(0.12)),
  main('inner-rune-ring', 'Rune_Ring', { radius: 0.48, count: 24 }, rotate(-0.09)),
  sub('dense-particles', 'Effect_Particles', { radius: 1.2, count: 80, size: 0.015 }, rotate(0.02)),
  main('dense-core', 'Effect_Core', { radius: 0.14 }, pulse(3, 0.12)),
]);

function deepFreeze(value) {
  if (typeof value === 'object' && value !== null) {
    for (const member of Object.values(value)) deepFreeze(member);
    Object.freeze(value);
  }
  return value;
}

// Read-only: a preset reaches a document only as a deep copy. No prototype:
// a key such as "constructor" names no preset.
export const BUILTIN_PRESETS = deepFreeze(
  Object.assign(Object.create(null), {
    classic,
    runic,
    demonic,
    grand,
    celestial,
    chrono,
    cyber,
    bloom,
    celtic,
    dense,
  }),
);
