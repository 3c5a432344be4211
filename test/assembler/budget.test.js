import test from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { BUILTIN_PRESETS, normalizeConfigArcanixs } from '../../web/model/index.js';
import { STYLE_SELECTORS, styleRows } from '../../web/editor/style-tables.js';
import { HOSTILE_DOCUMENTS, hostileDocument } from '../support/hostile-documents.js';
import { SLIDER_DOCUMENTS } from '../support/slider-documents.js';
import { disposeObjectTree } from '../../web/viewer/dispose.js';
import { ArcanixAssembler, ASSEMBLY_BUDGET } from '../../web/assembler/index.js';
import { assemble, band, circle, doc, layer, layerObject, layerObjects } from './fixtures.js';
import { census } from '../support/census.js';

// The repeat folder's count slider reaches 16.
const REPEAT_SLIDER_MAX = 16;
// A hostile document assembled apart must be done within this: many times what it takes on a
// machine busy with the other tests (seconds), yet short of the minute and more it once took.
const APART_CAP_MS = 60000;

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

for (const { name, text, objects, vertices } of SLIDER_DOCUMENTS) {
  test(`made with the editor's own controls, ${name}: builds whole`, (t) => {
    const { root, skipped, errors } = assembleQuietly(t, normalizeConfigArcanixs(JSON.parse(text)));
    assert.deepEqual(skipped, []);
    assert.equal(errors, 0);
    assert.deepEqual(census(root), { objects, vertices });
    disposeObjectTree(root);
  });
}

for (const { name, text, skipped, drawn } of HOSTILE_DOCUMENTS.filter((entry) => !entry.apart)) {
  test(`${name}: the assembly returns within the budget, skipping ${skipped.join(', ') || 'nothing'}`, (t) => {
    const result = assembleQuietly(t, normalizeConfigArcanixs(JSON.parse(text)));
    assert.deepEqual(result.skipped, skipped);
    for (const id of skipped) assert.equal(layerObjects(result.root, id).length, 0, id);
    for (const id of drawn) assert.ok(layerObjects(result.root, id).length > 0, id);
    const { objects, vertices } = census(result.root);
    assert.ok(objects <= ASSEMBLY_BUDGET.objects && vertices <= ASSEMBLY_BUDGET.vertices, `${objects} objects, ${vertices} vertices`);
  });
}

for (const { name, skipped, drawn } of HOSTILE_DOCUMENTS.filter((entry) => entry.apart)) {
  test(`${name}: assembled in a process of its own, it returns within ${APART_CAP_MS / 1000} s and the budget, skipping ${skipped.join(', ') || 'nothing'}`, () => {
    const script = new URL('../support/assemble-apart.js', import.meta.url).pathname;
    const run = spawnSync(process.execPath, [script, name], { encoding: 'utf8', timeout: APART_CAP_MS, killSignal: 'SIGKILL' });
    assert.notEqual(run.error?.code, 'ETIMEDOUT', `still assembling after ${APART_CAP_MS / 1000} s`);
    assert.equal(run.status, 0, run.stderr);
    const result = JSON.parse(run.stdout);
    assert.deepEqual(result.skipped, skipped);
    for (const id of skipped) assert.equal(result.layers[id] ?? 0, 0, id);
    for (const id of drawn) assert.ok(result.layers[id] > 0, id);
    assert.ok(result.objects <= ASSEMBLY_BUDGET.objects && result.vertices <= ASSEMBLY_BUDGET.vertices, `${result.objects} objects, ${result.vertices} vertices`);
  });
}

test('a skipped repeat leaves no animations and no draw order numbers behind', (t) => {
  // Copy 0 of 16 holds 8,000 box glyphs (over 20,000 objects): far more than the document may
  // hold once multiplied.
  const heavy = layer('Rune', 'Box', { radius: 1, count: 8000 }, { id: 'heavy', repeat: { count: 16 }, animation: { rotateSpeed: 1 } });
  const after = band({ id: 'after', animation: { rotateSpeed: 1 } });
  const { root, assembler, skipped } = assembleQuietly(t, doc([circle([heavy, after], { id: 'c' })]));
  assert.deepEqual(skipped, ['heavy']);
  assert.equal(layerObjects(root, 'heavy').length, 0);
  assert.equal(layerObject(root, 'after').renderOrder, 10001);
  assert.equal(assembler.animations.length, 1);
});

test('layers beyond the vertex budget are skipped in document order; the ones before them draw', (t) => {
  // 360,001 points each: the budget holds `fit` of them, and three more are asked for.
  const fit = Math.floor(ASSEMBLY_BUDGET.vertices / 360001);
  const spirographs = Array.from({ length: fit + 3 }, (_, k) =>
    layer('Shape', 'Spirograph', { R: 0.8, r: 0.2, d: 0.4, resolution: 7200 }, { id: `spiro-${k}` }),
  );
  const { root, skipped } = assembleQuietly(t, doc([circle(spirographs)]));
  const drawn = spirographs.filter((layer) => layerObjects(root, layer.id).length > 0).map((layer) => layer.id);
  assert.deepEqual(drawn, spirographs.slice(0, fit).map((layer) => layer.id));
  assert.deepEqual(skipped, spirographs.slice(fit).map((layer) => layer.id));
  assert.ok(census(root).vertices <= ASSEMBLY_BUDGET.vertices);
  disposeObjectTree(root);
});

test('layers beyond the object budget are skipped with their error line; the ones before them draw whole', (t) => {
  // 5,267 objects each (120 box glyphs repeated 16 times): the budget holds `fit` of them.
  const fit = Math.floor((ASSEMBLY_BUDGET.objects - 1) / 5267);
  const runes = Array.from({ length: fit + 2 }, (_, k) =>
    layer('Rune', 'Box', { radius: 1, count: 120 }, { id: `runes-${k}`, repeat: { count: 16, radius: 1 } }),
  );
  const { root, skipped } = assembleQuietly(t, doc([circle(runes)]));
  assert.deepEqual(skipped, runes.slice(fit).map((layer) => layer.id));
  for (const layer of runes.slice(0, fit)) assert.equal(layerObjects(root, layer.id).length, 16, layer.id);
  assert.ok(census(root).objects <= ASSEMBLY_BUDGET.objects);
  disposeObjectTree(root);
});

test('a layer whose counts alone go beyond what the budget has left is refused before its builder runs', (t) => {
  const layers = [
    layer('Ring', 'Segmented', { radius: 1, segments: 90000 }, { id: 'segments' }), // 11.7 million vertices
    layer('Rune', 'Box', { radius: 1, count: 60000 }, { id: 'boxes' }), // 120,000 objects at least
    layer('Shape', 'Spirograph', { resolution: 195000 }, { id: 'spiro' }), // 9,750,001 points: fits
    layer('Ring', 'Segmented', { radius: 1, segments: 2000 }, { id: 'arcs' }), // 260,000 vertices: no longer
    band({ id: 'band' }), // 130 vertices: fits
  ];
  const assembler = new ArcanixAssembler();
  const invoked = [];
  const invoke = assembler._invokeFactory.bind(assembler);
  assembler._invokeFactory = (builder, key, params, colour) => {
    invoked.push(key);
    return invoke(builder, key, params, colour);
  };
  const errors = t.mock.method(console, 'error', () => {});
  const root = assembler.assemble(doc([circle(layers)]));
  assert.deepEqual(invoked, ['Group_Container', 'Shape_Spirograph', 'Ring_Band']);
  assert.deepEqual(errors.mock.calls.map((call) => call.arguments[0]), ['segments', 'boxes', 'arcs'].map((id) => `[ArcanixAssembler] Error creating layer ${id}:`));
  assert.equal(layerObjects(root, 'spiro').length, 1);
  assert.equal(layerObjects(root, 'band').length, 1);
  disposeObjectTree(root);
});

test('a layer repeated beyond what the budget can hold is skipped without building a copy', (t) => {
  const { root, skipped } = assembleQuietly(t, doc([circle([band({ id: 'many', repeat: { count: ASSEMBLY_BUDGET.objects } }), band({ id: 'one' })])]));
  assert.deepEqual(skipped, ['many']);
  assert.equal(layerObjects(root, 'one').length, 1);
});

test('the nested repeat document skips its outer layer and keeps the rest of its circle', (t) => {
  const config = normalizeConfigArcanixs(JSON.parse(hostileDocument('four nested layers each repeated 40 times').text));
  config.layers[0].children.push(band({ id: 'sibling' }));
  const { root, skipped } = assembleQuietly(t, config);
  assert.deepEqual(skipped, ['level-1']);
  assert.equal(layerObjects(root, 'sibling').length, 1);
  assert.ok(census(root).objects < 10);
});
