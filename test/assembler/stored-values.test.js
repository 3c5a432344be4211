// Values as a saved or imported file may hold them: null where JSON wrote a NaN, and numbers
// written as text. The figure drawn from them is the one the numbers give.
import test from 'node:test';
import assert from 'node:assert/strict';
import { assemble, circle, doc, layer, layerObject } from './fixtures.js';

// Every vertex coordinate of a layer's own parts, and the materials they draw with.
function partsOf(object) {
  const coordinates = [];
  const materials = [];
  const walk = (node) => {
    if (node !== object && node._isLayerRoot) return;
    if (node.geometry) coordinates.push(...node.geometry.getAttribute('position').array);
    if (node.material) {
      const m = node.material;
      materials.push({ type: m.type, opacity: m.opacity, dash: m.isLineDashedMaterial ? [m.dashSize, m.gapSize] : null });
    }
    for (const child of node.children) walk(child);
  };
  walk(object);
  return { coordinates, materials };
}

function built(layers, circleExtra = {}) {
  const { root } = assemble(doc([circle(layers, circleExtra)]));
  return Object.fromEntries(layers.map((l) => [l.id, partsOf(layerObject(root, l.id))]));
}

// The builders that take the radius as it is stored, with no substitute of their own.
const RADIUS_PASSED_THROUGH = [
  ['Ring', 'Double', {}],
  ['Ring', 'Ornate', {}],
  ['Shape', 'Polygon', { sides: 6, fillOpacity: 0.3 }],
  ['Shape', 'Circle', { fillOpacity: 0.3 }],
  ['Shape', 'Hexagram', {}],
];

for (const [type, style, params] of RADIUS_PASSED_THROUGH) {
  test(`${type}_${style} with a null radius draws what radius 0 draws, every coordinate finite`, () => {
    const parts = built([layer(type, style, { ...params, radius: null }, { id: 'null' }), layer(type, style, { ...params, radius: 0 }, { id: 'zero' })]);
    assert.ok(parts.null.coordinates.length > 0);
    assert.deepEqual(parts.null.coordinates.filter((v) => !Number.isFinite(v)), []);
    assert.deepEqual(parts.null, parts.zero);
  });
}

// Each layer's params with every opacity and dash length spelled by `spell`.
const withValues = (spell) => [
  layer('Ring', 'Band', { innerRadius: 0.6, outerRadius: 0.8, opacity: spell(0.4) }, { id: 'band' }),
  layer('Ring', 'Band', { innerRadius: 0.5, outerRadius: 0.6, opacity: spell(0.6), dashed: true, dashSize: spell(0.2), gapSize: spell(0.07) }, { id: 'dashed-band' }),
  layer('Shape', 'Polygon', { radius: 0.7, sides: 6, fillOpacity: spell(0.3) }, { id: 'polygon' }),
  layer('Shape', 'Polygon', { radius: 0.6, sides: 5, dashed: true, dashSize: spell(0.15), gapSize: spell(0.04) }, { id: 'dashed-polygon' }),
  layer('Shape', 'Circle', { radius: 0.5, fillOpacity: spell(0.2), dashed: true, dashSize: spell(0.12), gapSize: spell(0.03) }, { id: 'circle' }),
  layer('Shape', 'Hexagram', { radius: 0.9, dashed: true, dashSize: spell(0.25), gapSize: spell(0.08) }, { id: 'hexagram' }),
  layer('Shape', 'Pentagram', { radius: 0.9, points: 5, step: 2, dashed: true, dashSize: spell(0.18), gapSize: spell(0.06) }, { id: 'star' }),
  layer('Shape', 'Flower', { radius: 0.8, petals: 4, dashed: true, dashSize: spell(0.11), gapSize: spell(0.09) }, { id: 'flower' }),
  layer('Shape', 'Spirograph', { R: 0.8, r: 0.2, d: 0.4, resolution: 60, dashed: true, dashSize: spell(0.3), gapSize: spell(0.1) }, { id: 'spirograph' }),
  layer('Effect', 'Aura', { radius: 0.95, opacity: spell(0.28) }, { id: 'aura' }),
  layer('Effect', 'LightPillar', { height: 2, width: 0.3, opacity: spell(0.7), glowLayers: 2 }, { id: 'pillar' }),
  layer('Effect', 'BurstRays', { count: 4, length: 1, width: 0.1, opacity: spell(0.6) }, { id: 'rays' }),
];

test('opacities and dash lengths written as text are drawn as their numbers, scaled by the circle', () => {
  const fromText = built(withValues(String), { opacity: 0.5 });
  const fromNumbers = built(withValues((v) => v), { opacity: 0.5 });
  assert.deepEqual(fromText, fromNumbers);
  const opacities = (id) => fromText[id].materials.map((m) => m.opacity);
  assert.deepEqual(opacities('band'), [0.2]);
  assert.deepEqual(opacities('polygon'), [0.4, 0.15]);
  assert.deepEqual(fromText['dashed-band'].materials, [{ type: 'LineDashedMaterial', opacity: 0.3, dash: [0.2, 0.07] }]);
  for (const [id, parts] of Object.entries(fromText)) {
    for (const m of parts.materials) {
      assert.equal(typeof m.opacity, 'number', id);
      if (m.dash) assert.deepEqual(m.dash.map((v) => typeof v), ['number', 'number'], id);
    }
  }
});
