import test from 'node:test';
import assert from 'node:assert/strict';
import { ASSEMBLY_BUDGET } from '../../web/assembler/index.js';
import { BUILTIN_PRESETS, normalizeConfigArcanixs } from '../../web/model/index.js';
import { STYLE_SELECTORS, styleRows } from '../../web/editor/style-tables.js';
import { HOSTILE_DOCUMENTS, hostileDocument } from '../support/hostile-documents.js';
import { assemble, band, circle, doc, layer, layerObject, layerObjects } from './fixtures.js';
import { census } from '../support/census.js';

// The repeat folder's count slider reaches 16.
const REPEAT_SLIDER_MAX = 16;

// Assembles with the console silenced; returns the ids of the layers the assembler skipped.
function assembleQuietly(t, config) {
  const errors = t.mock.method(console, 'error', () => {});
  t.mock.method(console, 'warn', () => {});
  const built = assemble(config);
  const skipped = errors.mock.calls
    .map((call) => /^\[ArcanixAssembler\] Error creating layer (.*):$/.exec(call.arguments[0])?.[1])
    .filter((id) => id !== undefined);
  errors.mock.restore();
  return { ...built, skipped, errors: errors.mock.calls.length };
}

test('every built-in preset assembles with nothing skipped, at a tenth of the budget or less', (t) => {
  for (const [key, preset] of Object.entries(BUILTIN_PRESETS)) {
    const { root, errors } = assembleQuietly(t, normalizeConfigArcanixs(structuredClone(preset)));
    assert.equal(errors, 0, key);
    const { objects, vertices } = census(root);
    assert.ok(objects * 10 <= ASSEMBLY_BUDGET.objects, `${key}: ${objects} objects`);
    assert.ok(vertices * 10 <= ASSEMBLY_BUDGET.vertices, `${key}: ${vertices} vertices`);
  }
});

// Each style with every slider of its panel at the maximum (dashed where it can be), repeated
// as often as the repeat slider allows.
function layersAtSliderMaxima() {
  const layers = [];
  for (const [type, { styles }] of Object.entries(STYLE_SELECTORS)) {
    for (const style of styles) {
      const params = {};
      for (const row of styleRows(type, style) ?? []) {
        if (row.kind === 'switch' || row.kind === 'check') params[row.field] = true;
        else params[row.field] = row.max ?? row.fill;
      }
      layers.push(layer(type, style, params, { id: `${type}_${style}`, repeat: { count: REPEAT_SLIDER_MAX, radius: 1 } }));
    }
  }
  return layers;
}

test('every style at its sliders\' maxima, repeated at the repeat slider\'s maximum, builds well inside the budget', (t) => {
  for (const layer of layersAtSliderMaxima()) {
    const { root, skipped } = assembleQuietly(t, doc([circle([layer])]));
    assert.deepEqual(skipped, [], layer.id);
    assert.equal(layerObjects(root, layer.id).length, REPEAT_SLIDER_MAX, layer.id);
    const { objects, vertices } = census(root);
    assert.ok(objects * 3 <= ASSEMBLY_BUDGET.objects, `${layer.id}: ${objects} objects`);
    assert.ok(vertices * 3 <= ASSEMBLY_BUDGET.vertices, `${layer.id}: ${vertices} vertices`);
  }
});

for (const { name, text, skipped, drawn } of HOSTILE_DOCUMENTS) {
  test(`${name}: the assembly returns within the budget, skipping ${skipped.join(', ') || 'nothing'}`, (t) => {
    const result = assembleQuietly(t, normalizeConfigArcanixs(JSON.parse(text)));
    assert.deepEqual(result.skipped, skipped);
    for (const id of skipped) assert.equal(layerObjects(result.root, id).length, 0, id);
    for (const id of drawn) assert.ok(layerObjects(result.root, id).length > 0, id);
    const { objects, vertices } = census(result.root);
    assert.ok(objects <= ASSEMBLY_BUDGET.objects && vertices <= ASSEMBLY_BUDGET.vertices, `${objects} objects, ${vertices} vertices`);
  });
}

test('a skipped repeat leaves no animations and no draw order numbers behind', (t) => {
  // Copy 0 of 16 holds 1,500 box glyphs: far more than the document may hold once multiplied.
  const heavy = layer('Rune', 'Box', { radius: 1, count: 1500 }, { id: 'heavy', repeat: { count: 16 }, animation: { rotateSpeed: 1 } });
  const after = band({ id: 'after', animation: { rotateSpeed: 1 } });
  const { root, assembler, skipped } = assembleQuietly(t, doc([circle([heavy, after], { id: 'c' })]));
  assert.deepEqual(skipped, ['heavy']);
  assert.equal(layerObjects(root, 'heavy').length, 0);
  assert.equal(layerObject(root, 'after').renderOrder, 10001);
  assert.equal(assembler.animations.length, 1);
});

test('layers beyond the vertex budget are skipped in document order; the ones before them draw', (t) => {
  // 360,001 points each, so five fit in the budget and the sixth does not.
  const spirographs = Array.from({ length: 8 }, (_, k) =>
    layer('Shape', 'Spirograph', { R: 0.8, r: 0.2, d: 0.4, resolution: 7200 }, { id: `spiro-${k}` }),
  );
  const { root, skipped } = assembleQuietly(t, doc([circle(spirographs)]));
  const drawn = spirographs.filter((layer) => layerObjects(root, layer.id).length > 0).map((layer) => layer.id);
  const fit = Math.floor(ASSEMBLY_BUDGET.vertices / 360001);
  assert.deepEqual(drawn, spirographs.slice(0, fit).map((layer) => layer.id));
  assert.deepEqual(skipped, spirographs.slice(fit).map((layer) => layer.id));
  assert.ok(census(root).vertices <= ASSEMBLY_BUDGET.vertices);
});

test('a layer repeated beyond the loop limit is skipped without building a copy', (t) => {
  const { root, skipped } = assembleQuietly(t, doc([circle([band({ id: 'many', repeat: { count: 1501 } }), band({ id: 'one' })])]));
  assert.deepEqual(skipped, ['many']);
  assert.equal(layerObjects(root, 'one').length, 1);
});

test('the nested repeat document skips its outer layer and keeps the rest of its circle', (t) => {
  const config = normalizeConfigArcanixs(JSON.parse(hostileDocument('three nested layers each repeated 40 times').text));
  config.layers[0].children.push(band({ id: 'sibling' }));
  const { root, skipped } = assembleQuietly(t, config);
  assert.deepEqual(skipped, ['a']);
  assert.equal(layerObjects(root, 'sibling').length, 1);
  assert.ok(census(root).objects < 10);
});
