import test from 'node:test';
import assert from 'node:assert/strict';
import { DASH_ROWS, STYLE_SELECTORS, fillStyleParams, styleRows } from '../../web/editor/style-tables.js';
import {
  applyEffectStyleDefaults,
  applyRingStyleDefaults,
  applyShapeStyleDefaults,
} from '../../web/model/index.js';

const TWO_PI = Math.PI * 2;
const fields = (rows) => rows.map((r) => r.field);

test('style lists keep their order and fallback styles', () => {
  assert.deepEqual(STYLE_SELECTORS.Ring.styles, ['Band', 'Double', 'Ornate', 'Segmented']);
  assert.deepEqual(STYLE_SELECTORS.Rune.styles, ['Ring', 'Bits', 'Box']);
  assert.deepEqual(STYLE_SELECTORS.Effect.styles, [
    'Core',
    'Particles',
    'Aura',
    'MaskCircle',
    'LightPillar',
    'BurstRays',
    'RisingOrbs',
  ]);
  assert.deepEqual(STYLE_SELECTORS.Shape.styles, ['Polygon', 'Circle', 'Hexagram', 'Pentagram', 'Flower', 'Spirograph']);
  const fallbacks = Object.fromEntries(Object.entries(STYLE_SELECTORS).map(([type, s]) => [type, s.fallback]));
  assert.deepEqual(fallbacks, { Ring: 'Band', Rune: 'Ring', Effect: 'Core', Shape: 'Hexagram' });
});

test('each style shows its own fields in order', () => {
  const cases = [
    ['Ring', 'Band', ['innerRadius', 'outerRadius', 'opacity', 'arcStart', 'arcAngle', 'dashed', 'dashSize', 'gapSize']],
    ['Ring', 'Segmented', ['radius', 'segments', 'arcFraction', 'lineWidth', 'arcStart']],
    ['Ring', 'Double', ['radius', 'lineWidth', 'gapWidth', 'arcStart', 'arcAngle']],
    ['Ring', 'Ornate', ['radius', 'lineWidth', 'gapWidth', 'tickCount', 'arcStart', 'arcAngle']],
    ['Ring', 'Mystery', ['radius', 'lineWidth', 'gapWidth', 'arcStart', 'arcAngle']],
    ['Rune', 'Ring', ['radius', 'count', 'seed']],
    ['Rune', 'Bits', ['radius', 'count']],
    ['Rune', 'Box', ['radius', 'count', 'seed']],
    ['Effect', 'Core', ['radius']],
    ['Effect', 'Particles', ['radius', 'count', 'size']],
    ['Effect', 'MaskCircle', ['radius', 'fill', 'fillOpacity']],
    ['Effect', 'LightPillar', ['height', 'width', 'glowLayers', 'opacity']],
    ['Effect', 'BurstRays', ['count', 'length', 'width', 'opacity']],
    ['Effect', 'RisingOrbs', ['count', 'radius', 'size', 'speed', 'riseHeight']],
    ['Effect', 'Aura', ['radius', 'opacity']],
    ['Effect', 'Mystery', ['radius', 'opacity']],
    ['Shape', 'Polygon', ['radius', 'sides', 'rotation', 'fillOpacity']],
    ['Shape', 'Circle', ['radius', 'rotation', 'fillOpacity']],
    ['Shape', 'Hexagram', ['radius', 'vertices']],
    ['Shape', 'Pentagram', ['radius', 'points', 'step']],
    ['Shape', 'Flower', ['radius', 'petals']],
    ['Shape', 'Spirograph', ['R', 'r', 'd', 'resolution']],
  ];
  for (const [type, style, expected] of cases) assert.deepEqual(fields(styleRows(type, style)), expected, `${type} ${style}`);
});

test('a shape style without a panel of its own has no rows', () => {
  for (const style of ['Mystery', 'other', 'constructor', undefined]) assert.equal(styleRows('Shape', style), undefined);
});

test('bounds, steps and labels of sample rows', () => {
  const find = (type, style, field) => styleRows(type, style).find((r) => r.field === field);
  const cases = [
    [['Ring', 'Band', 'arcAngle'], { min: 0.1, max: TWO_PI, step: undefined, label: 'ringArcAngle' }],
    [['Ring', 'Segmented', 'segments'], { min: 2, max: 32, step: 1, label: 'ringSegments' }],
    [['Ring', 'Ornate', 'tickCount'], { min: 4, max: 120, step: 1, label: 'ringTickCount' }],
    [['Rune', 'Box', 'seed'], { min: 1, max: 9999, step: 1, label: 'runePatternSeed' }],
    [['Effect', 'LightPillar', 'width'], { min: 0.05, max: 8, step: 0.05, label: 'lightPillarWidth' }],
    [['Effect', 'Core', 'radius'], { min: 0.01, max: 2, step: undefined, label: undefined }],
    [['Effect', 'RisingOrbs', 'riseHeight'], { min: 0.5, max: 8, step: 0.1, label: 'risingOrbsRiseHeight' }],
    [['Shape', 'Polygon', 'sides'], { min: 3, max: 128, step: 1, label: 'polygonSides' }],
    [['Shape', 'Spirograph', 'resolution'], { min: 60, max: 720, step: 10, label: 'spiroResolution' }],
  ];
  for (const [[type, style, field], expected] of cases) {
    const r = find(type, style, field);
    assert.deepEqual({ min: r.min, max: r.max, step: r.step, label: r.label }, expected, `${type} ${style} ${field}`);
  }
});

test('fill-ins write absent fields only; a stored null stays', () => {
  const params = { innerRadius: null, opacity: 0.9 };
  fillStyleParams(params, styleRows('Ring', 'Band'));
  assert.deepEqual(params, {
    innerRadius: null,
    opacity: 0.9,
    outerRadius: 0.8,
    arcStart: 0,
    arcAngle: TWO_PI,
    dashed: false,
    dashSize: 0.1,
    gapSize: 0.05,
  });
});

test('the masking effect fill becomes false unless it is a boolean', () => {
  for (const [stored, expected] of [
    ['yes', false],
    [1, false],
    [null, false],
    [true, true],
    [false, false],
  ]) {
    const params = { fill: stored };
    fillStyleParams(params, styleRows('Effect', 'MaskCircle'));
    assert.equal(params.fill, expected, String(stored));
  }
});

test('a Bits rune gets no seed and keeps a stored one', () => {
  const params = { seed: 7 };
  fillStyleParams(params, styleRows('Rune', 'Bits'));
  assert.deepEqual(params, { seed: 7, radius: 0.9, count: 24 });
  const bare = {};
  fillStyleParams(bare, styleRows('Rune', 'Bits'));
  assert.equal('seed' in bare, false);
});

test('dash rows fill dashed off with its sizes', () => {
  const params = {};
  fillStyleParams(params, DASH_ROWS);
  assert.deepEqual(params, { dashed: false, dashSize: 0.1, gapSize: 0.05 });
});

// The panel's fill-ins agree with the style-change defaults, so a style change followed by
// a panel build adds nothing the defaults did not already choose.
test('fill-in values agree with the style-change defaults', () => {
  const types = [
    ['Ring', applyRingStyleDefaults],
    ['Effect', applyEffectStyleDefaults],
    ['Shape', applyShapeStyleDefaults],
  ];
  for (const [type, apply] of types) {
    for (const style of STYLE_SELECTORS[type].styles) {
      const layer = { params: {} };
      apply(layer, style);
      for (const r of styleRows(type, style)) {
        if (layer.params[r.field] === undefined) continue;
        assert.equal(layer.params[r.field], r.fill, `${type} ${style} ${r.field}`);
      }
    }
  }
});
