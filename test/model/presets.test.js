import test from 'node:test';
import assert from 'node:assert/strict';
import { BASE_PRESET, BUILTIN_PRESETS, COLOR_THEMES, flattenLayers } from '../../web/model/index.js';

// Each row: id, component key, role ("sub" or "-"), own colour ("-" for none),
// parent id ("-" at the top level). Children follow their parent.
const PRESETS = {
  classic: ['Classic', '正統派アルカニクス', '#44aaff', '#88ccff', 1.5, 10, `
    classic-outer-ornate Ring_Ornate - - -
    classic-rune-ring-outer Rune_Ring - - -
    classic-outer-band Ring_Band - - -
    classic-hexagram Shape_Hexagram - - -
    classic-inner-double Ring_Double sub - -
    classic-pentagram Shape_Pentagram sub - -
    classic-inner-runes Rune_Ring - - -
    classic-center-polygon Shape_Polygon sub - -
    classic-core-light Effect_Core - - -
    classic-aura Effect_Aura sub - -`],
  runic: ['Runic', 'ルーン円環', '#8866ff', '#cc44ff', 1.5, 9, `
    runic-outer-ornate Ring_Ornate - - -
    runic-outer-runes Rune_Ring - - -
    runic-mid-band Ring_Band sub - -
    runic-mid-runes Rune_Ring sub - -
    runic-inner-runes Rune_Ring - - -
    runic-center-symbol Shape_Hexagram - - -
    runic-aura Effect_Aura sub - -
    runic-particles Effect_Particles - - -
    runic-core Effect_Core - - -`],
  demonic: ['Demonic', '悪魔召喚', '#ff2222', '#880000', 1.5, 11, `
    demonic-outer-ornate Ring_Ornate - - -
    demonic-outer-runes Rune_Ring - - -
    demonic-outer-band Ring_Band sub - -
    demonic-pentagram-main Shape_Pentagram - - -
    demonic-inner-double Ring_Double sub - -
    demonic-inner-pentagram Shape_Pentagram sub - -
    demonic-inner-runes Rune_Ring - - -
    demonic-vertex-flames Effect_Core sub - -
    demonic-particles Effect_Particles sub - -
    demonic-dark-aura Effect_Aura - #220000 -
    demonic-core Effect_Core - #ff2222 -`],
  grand: ['Grand Spell', '極大魔法', '#ffcc33', '#ff9900', 1.7, 6, `
    grand-outer-ornate Ring_Ornate - - -
    grand-outer-runes Rune_Ring - - -
    grand-main-spiro Shape_Spirograph sub - -
    grand-main-hexagram Shape_Hexagram - - -
    grand-satellite-system Ring_Band sub - -
    satellite-runes Rune_Ring - - grand-satellite-system
    satellite-shape Shape_Hexagram - - grand-satellite-system
    grand-center-core Effect_Core sub - -`],
  celestial: ['Celestial', '天体観測', '#66ccff', '#99bbff', 1.5, 8, `
    celestial-outer-ornate Ring_Ornate - - -
    celestial-zodiac-runes Rune_Ring - - -
    orbit-ring-a Shape_Polygon sub - -
    planet-a Effect_Core sub - orbit-ring-a
    orbit-ring-b Shape_Polygon sub - -
    planet-b Effect_Core - - orbit-ring-b
    orbit-ring-c Shape_Polygon - - -
    planet-c Effect_Core sub - orbit-ring-c
    star-particles Effect_Particles - - -
    sun-core Effect_Core - #ffaa00 -
    sun-aura Effect_Aura - #ffcc44 -`],
  chrono: ['Chrono', '時空アルカニクス', '#66ffcc', '#00aaff', 1.5, 10, `
    chrono-outer-ornate Ring_Ornate - - -
    chrono-warp-ring-a Ring_Double sub - -
    chrono-warp-ring-b Ring_Double sub - -
    chrono-runes Rune_Ring - - -
    chrono-distortion-outer Shape_Spirograph sub - -
    chrono-distortion-inner Shape_Spirograph - - -
    chrono-rift-nodes Effect_Core sub - -
    chrono-particles Effect_Particles - - -
    chrono-aura Effect_Aura sub - -
    chrono-core Effect_Core - - -`],
  cyber: ['Cyber', 'サイバー召喚陣', '#00ffaa', '#44ddff', 1.5, 7, `
    cyber-outer-double Ring_Double - - -
    cyber-data-bits-outer Rune_Bits - - -
    cyber-data-bits-inner Rune_Bits sub - -
    cyber-main-grid Shape_Polygon sub - -
    cyber-satellite-nodes Effect_Core - - -
    cyber-satellite-ring Ring_Band sub - cyber-satellite-nodes
    cyber-particles Effect_Particles sub - -
    cyber-core Effect_Core - - -`],
  bloom: ['Bloom', '開花アルカニクス', '#ff66cc', '#ff99dd', 1.5, 7, `
    bloom-outer-ring Ring_Band - - -
    bloom-flower-main Shape_Flower sub - -
    bloom-inner-flower Shape_Flower - - -
    bloom-rune-ring Rune_Ring - - -
    bloom-pollen-particles Effect_Particles sub - -
    bloom-orbit-buds Effect_Core sub - -
    bloom-core Effect_Core - - -`],
  celtic: ['Celtic', 'ケルト聖域', '#55cc77', '#ddcc55', 1.5, 8, `
    celtic-outer-ornate Ring_Ornate - - -
    celtic-sacred-runes Rune_Ring - - -
    celtic-mid-band Ring_Band sub - -
    celtic-knotwork-outer Shape_Spirograph sub - -
    celtic-triquettra Shape_Flower - - -
    celtic-knotwork-inner Shape_Spirograph sub - -
    celtic-sanctuary-aura Effect_Aura sub - -
    celtic-center-core Effect_Core - - -`],
  dense: ['Dense', '高密度曼荼羅', '#ffaa33', '#ff6600', 1.5, 10, `
    outer-ring Ring_Ornate - - -
    outer-rune-ring Rune_Ring - - -
    mid-band Ring_Band sub - -
    outer-mandala Shape_Spirograph sub - -
    hex-layer Shape_Hexagram - - -
    inner-mandala Shape_Spirograph - - -
    squares Shape_Polygon sub - -
    inner-rune-ring Rune_Ring - - -
    dense-particles Effect_Particles sub - -
    dense-core Effect_Core - - -`],
};

function rowsOf(layers, parent = '-') {
  const rows = [];
  for (const layer of layers) {
    const key = `${layer.type}_${layer.style}`;
    rows.push([layer.id, key, layer.role ?? '-', layer.color ?? '-', parent].join(' '));
    if (layer.children) rows.push(...rowsOf(layer.children, layer.id));
  }
  return rows;
}

test('the registry holds the ten presets in selector order', () => {
  assert.deepEqual(Object.keys(BUILTIN_PRESETS), Object.keys(PRESETS));
});

for (const [key, [name, nameJa, baseColor, subColor, radius, topCount, table]] of Object.entries(PRESETS)) {
  test(`preset "${key}" has its names, colours and layers`, () => {
    const preset = BUILTIN_PRESETS[key];
    assert.deepEqual(
      [preset.type, preset.name, preset.nameEn, preset.nameJa, preset.baseColor, preset.subColor],
      ['preset', name, name, nameJa, baseColor, subColor],
    );
    assert.deepEqual(
      [preset.opacity, preset.radius, preset.speed, preset.intensity],
      [1, radius, 1, 1.5],
    );
    const expected = table.trim().split('\n').map((row) => row.trim());
    assert.equal(preset.layers.length, topCount);
    assert.equal(flattenLayers(preset.layers).length, expected.length);
    assert.deepEqual(rowsOf(preset.layers), expected);
    for (const layer of flattenLayers(preset.layers)) {
      assert.equal(layer.visible, true, layer.id);
      assert.equal(typeof layer.params, 'object', layer.id);
    }
  });
}

test('preset layers carry only the animation fields they were given', () => {
  const classic = flattenLayers(BUILTIN_PRESETS.classic.layers);
  assert.deepEqual(classic[0].animation, { rotateSpeed: 0.03 });
  assert.deepEqual(classic[8].animation, { pulseEnabled: true, pulseSpeed: 2.5, pulseMagnitude: 0.08 });
  const planetA = flattenLayers(BUILTIN_PRESETS.celestial.layers)[3];
  assert.equal(
    JSON.stringify(planetA.animation),
    '{"orbitRadius":0.72,"orbitSpeed":0.7,"orbitPhase":0,' +
      '"speedCurve":{"type":"sine","amplitude":0.2,"frequency":0.3,"phase":1.1,"offset":1}}',
  );
});

test('preset records keep the layer field order, with transform and repeat after animation', () => {
  const ringA = BUILTIN_PRESETS.celestial.layers[2];
  assert.deepEqual(Object.keys(ringA), [
    'id', 'type', 'style', 'visible', 'role', 'params', 'animation', 'transform', 'children',
  ]);
  assert.deepEqual(ringA.transform, { scale: { x: 1.25, y: 1, z: 1 }, rotation: { x: 0, y: 0, z: 0.4 } });
  const flames = BUILTIN_PRESETS.demonic.layers[7];
  assert.equal(
    JSON.stringify(flames.repeat),
    JSON.stringify({ count: 5, radius: 1.02, startAngle: -Math.PI / 2, rotateToTangent: true }),
  );
  assert.deepEqual(Object.keys(BUILTIN_PRESETS.demonic.layers[9]), [
    'id', 'type', 'style', 'visible', 'color', 'params', 'animation',
  ]);
});

test('every repeat and transform of the presets is placed on its layer', () => {
  const placed = [];
  for (const [key, preset] of Object.entries(BUILTIN_PRESETS)) {
    for (const layer of flattenLayers(preset.layers)) {
      if (layer.repeat) placed.push([key, layer.id, 'repeat', layer.repeat]);
      if (layer.transform) placed.push([key, layer.id, 'transform', layer.transform]);
    }
  }
  const turn = (sx, sy, rz) => ({ scale: { x: sx, y: sy, z: 1 }, rotation: { x: 0, y: 0, z: rz } });
  const ring = (count, radius, startAngle) => ({ count, radius, startAngle, rotateToTangent: true });
  assert.deepEqual(placed, [
    ['demonic', 'demonic-vertex-flames', 'repeat', ring(5, 1.02, -Math.PI / 2)],
    ['grand', 'grand-satellite-system', 'repeat', ring(4, 1.05, 0)],
    ['celestial', 'orbit-ring-a', 'transform', turn(1.25, 1, 0.4)],
    ['celestial', 'orbit-ring-b', 'transform', turn(1, 1.3, -0.6)],
    ['celestial', 'orbit-ring-c', 'transform', turn(1.15, 1, 1.2)],
    ['chrono', 'chrono-warp-ring-a', 'transform', turn(1.3, 0.85, 0.3)],
    ['chrono', 'chrono-warp-ring-b', 'transform', turn(0.85, 1.25, -0.5)],
    ['chrono', 'chrono-rift-nodes', 'repeat', ring(5, 0.88, 0)],
    ['cyber', 'cyber-satellite-nodes', 'repeat', ring(6, 1.03, 0)],
    ['bloom', 'bloom-orbit-buds', 'repeat', ring(5, 0.82, Math.PI / 10)],
  ]);
});

test('angles given in fractions of pi are exact', () => {
  assert.equal(BUILTIN_PRESETS.cyber.layers[3].params.rotation, Math.PI / 8);
  assert.equal(BUILTIN_PRESETS.bloom.layers[5].repeat.startAngle, Math.PI / 10);
  assert.equal(BUILTIN_PRESETS.celestial.layers[3].children[0].animation.orbitPhase, 0.7 * Math.PI);
  assert.equal(BUILTIN_PRESETS.celestial.layers[4].children[0].animation.orbitPhase, 1.3 * Math.PI);
});

test('the base preset is the default theme with no layers', () => {
  assert.deepEqual({ ...BASE_PRESET, layers: [...BASE_PRESET.layers] }, {
    type: 'preset',
    baseColor: '#00ffff',
    subColor: '#ff00ff',
    opacity: 1,
    radius: 1.5,
    speed: 1,
    intensity: 1.5,
    layers: [],
  });
});

test('the preset and theme tables cannot be written to', () => {
  assert.throws(() => {
    BUILTIN_PRESETS.classic.layers[0].params.radius = 9;
  }, TypeError);
  assert.throws(() => {
    COLOR_THEMES.fire.baseColor = '#000000';
  }, TypeError);
  assert.equal(BUILTIN_PRESETS.classic.layers[0].params.radius, 1.5);
});

test('the colour themes hold eleven palettes in selector order', () => {
  assert.equal(
    JSON.stringify(COLOR_THEMES),
    JSON.stringify({
      custom: null,
      fire: { baseColor: '#ff4400', subColor: '#ffcc00' },
      ice: { baseColor: '#00ccff', subColor: '#eeffff' },
      dark: { baseColor: '#9933ff', subColor: '#330066' },
      holy: { baseColor: '#ffffcc', subColor: '#ffdd66' },
      poison: { baseColor: '#44ff00', subColor: '#88ff44' },
      gold: { baseColor: '#ffd700', subColor: '#ffaa00' },
      blood: { baseColor: '#cc0000', subColor: '#660022' },
      forest: { baseColor: '#228833', subColor: '#66cc44' },
      storm: { baseColor: '#6688ff', subColor: '#aaccff' },
      cosmic: { baseColor: '#cc44ff', subColor: '#4400aa' },
    }),
  );
});

test('names inherited from objects are neither presets nor themes', () => {
  for (const key of ['constructor', '__proto__', 'toString', 'hasOwnProperty']) {
    assert.equal(BUILTIN_PRESETS[key], undefined, key);
    assert.equal(COLOR_THEMES[key], undefined, key);
  }
});
