import test from 'node:test';
import assert from 'node:assert/strict';
import * as generators from '../../web/generators/index.js';
import { COMPONENT_FACTORIES } from '../../web/generators/index.js';
import { assertGlowMaterial, color, drawables } from './support.js';

const KEYS = [
  ['Group_Container', null],
  ['Ring_Band', 'createRingBand'],
  ['Ring_Double', 'createDoubleRing'],
  ['Ring_Ornate', 'createOrnateRing'],
  ['Ring_Segmented', 'createSegmentedRing'],
  ['Shape_Polygon', 'createPolygonShape'],
  ['Shape_Circle', 'createPolygonShape'],
  ['Shape_Hexagram', 'createHexagram'],
  ['Shape_Pentagram', 'createStarPolygon'],
  ['Shape_Flower', 'createFlower'],
  ['Shape_Spirograph', 'createSpirograph'],
  ['Rune_Ring', 'createRuneRing'],
  ['Rune_Bits', 'createRuneBits'],
  ['Rune_Box', 'createBoxRuneRing'],
  ['Effect_Particles', 'createParticles'],
  ['Effect_Aura', 'createAura'],
  ['Effect_Core', 'createCore'],
  ['Effect_MaskCircle', 'createMaskCircle'],
  ['Effect_LightPillar', 'createLightPillar'],
  ['Effect_BurstRays', 'createBurstRays'],
  ['Effect_RisingOrbs', 'createRisingOrbs'],
];

test('the registry maps the 21 component keys, in order, to their builders', () => {
  assert.deepEqual(Object.keys(COMPONENT_FACTORIES), KEYS.map(([key]) => key));
  for (const [key, builder] of KEYS) {
    assert.equal(typeof COMPONENT_FACTORIES[key], 'function', key);
    if (builder) assert.equal(COMPONENT_FACTORIES[key], generators[builder], key);
  }
});

test('the registry is read-only', () => {
  assert.ok(Object.isFrozen(COMPONENT_FACTORIES));
});

test('a container is a new empty group on every call', () => {
  const a = COMPONENT_FACTORIES.Group_Container();
  const b = COMPONENT_FACTORIES.Group_Container();
  assert.equal(a.type, 'Group');
  assert.equal(a.children.length, 0);
  assert.notEqual(a, b);
});

// Arguments as the assembler passes them for typical layers, plain and dashed.
const c = color();
const builds = {
  Ring_Band: [[0.6, 0.8, c, 0.4], [0.6, 0.8, c, 0.4, 0, Math.PI, true, 0.1, 0.05]],
  Ring_Double: [[0.8, c, {}]],
  Ring_Ornate: [[0.8, c, { tickCount: 12 }]],
  Ring_Segmented: [[0.8, c, {}]],
  Shape_Polygon: [[0.6, 6, c, 0, false], [0.6, 6, c, 0, true, 0.1, 0.05, 0.3]],
  Shape_Circle: [[0.6, 64, c, 0, false, undefined, undefined, 0.2], [0.6, 64, c, 0, true]],
  Shape_Hexagram: [[0.6, c, 3, false], [0.6, c, 5, true]],
  Shape_Pentagram: [[0.6, c, 5, 2, false], [0.6, c, 7, 3, true, 0.1, 0.05]],
  Shape_Flower: [[0.8, c, 6, false], [0.8, c, 6, true]],
  Shape_Spirograph: [[0.8, 0.2, 0.4, c, 60, false], [0.8, 0.2, 0.4, c, 60, true, 0.1, 0.05]],
  Rune_Ring: [[0.9, 24, c, 42]],
  Rune_Bits: [[0.9, 24, c]],
  Rune_Box: [[0.9, 24, c, 42]],
  Effect_Particles: [[1.1, 60, c, 0.02]],
  Effect_Aura: [[0.95, c, 0.28]],
  Effect_Core: [[0.12, c]],
  Effect_MaskCircle: [[0.6, c, 0.25]],
  Effect_LightPillar: [[3, 0.5, c, 0.8, 2]],
  Effect_BurstRays: [[8, 1.5, 0.15, c, 0.7]],
  Effect_RisingOrbs: [[6, 0.8, 0.06, c]],
};

// Dots share their geometry and material, rays their material; nothing else shares.
const SHARED = { Effect_Particles: { geometry: true, material: true }, Effect_BurstRays: { geometry: false, material: true } };

for (const [key, argLists] of Object.entries(builds)) {
  test(`${key}: every mesh and line carries an unlit additive glow material of its own kind`, () => {
    for (const args of argLists) {
      const object = COMPONENT_FACTORIES[key](...args);
      const parts = drawables(object);
      assert.ok(parts.length > 0, 'draws something');
      for (const part of parts) {
        assertGlowMaterial(part);
        assert.deepEqual(part.material.color.toArray(), c.toArray());
      }
      if (args.includes(true)) assert.ok(parts.some((p) => p.material.isLineDashedMaterial), 'dashed form uses dashed lines');
      const shared = SHARED[key] ?? { geometry: false, material: false };
      const geometries = new Set(parts.map((p) => p.geometry));
      const materials = new Set(parts.map((p) => p.material));
      assert.equal(geometries.size, shared.geometry ? 1 : parts.length, 'geometries');
      assert.equal(materials.size, shared.material ? 1 : parts.length, 'materials');
    }
  });

  test(`${key}: two builds share no geometry or material`, () => {
    const [args] = argLists;
    const first = drawables(COMPONENT_FACTORIES[key](...args));
    const second = drawables(COMPONENT_FACTORIES[key](...args));
    const seen = new Set(first.flatMap((p) => [p.geometry, p.material]));
    for (const part of second) {
      assert.ok(!seen.has(part.geometry) && !seen.has(part.material));
    }
  });
}

test('every builder and helper is exported by name', () => {
  const names = [
    'createGlowMaterial', 'createRingBand', 'createDoubleRing', 'createOrnateRing', 'createSegmentedRing',
    'createPolygonOutline', 'resolveDashOptions', 'createPolygonShape', 'createHexagram', 'createStarPolygon',
    'createFlower', 'createSpirograph', 'createSeededRandom', 'createRuneGlyph', 'createRuneRing',
    'createBoxGlyph', 'createBoxRuneRing', 'createRuneBits', 'createParticles', 'createAura', 'createCore',
    'createMaskCircle', 'createLightPillar', 'createBurstRays', 'createRisingOrbs',
  ];
  for (const name of names) assert.equal(typeof generators[name], 'function', name);
  const limits = ['MAX_LOOP_COUNT', 'MAX_SPIROGRAPH_RESOLUTION'];
  assert.deepEqual(Object.keys(generators).sort(), [...names, 'COMPONENT_FACTORIES', ...limits].sort());
});
