import test from 'node:test';
import assert from 'node:assert/strict';
import {
  applyEffectStyleDefaults,
  applyRingStyleDefaults,
  applyRuneStyleDefaults,
  applyShapeStyleDefaults,
  clampStarStep,
  maxStarStep,
  normalizeStarParams,
} from '../../web/model/index.js';

const TWO_PI = Math.PI * 2;

function changed(apply, params, style) {
  const layer = params === undefined ? {} : { params };
  apply(layer, style);
  return layer.params;
}

test('ring style changes build the new set and carry over what the old one defines', () => {
  const band = { innerRadius: 0.6, outerRadius: 1.2, opacity: 0.4, dashed: true };
  const double = changed(applyRingStyleDefaults, band, 'Double');
  assert.equal(
    JSON.stringify(double),
    JSON.stringify({ radius: 1.2, lineWidth: 0.015, gapWidth: 0.04, arcStart: 0, arcAngle: TWO_PI }),
  );
  const back = changed(applyRingStyleDefaults, double, 'Band');
  assert.equal(
    JSON.stringify(back),
    JSON.stringify({ innerRadius: 0.6, outerRadius: 0.8, opacity: 0.4, arcStart: 0, arcAngle: TWO_PI }),
  );
});

test('ring styles outside the table get the ornate set', () => {
  for (const style of ['Ornate', 'Fancy', 'constructor', undefined]) {
    assert.deepEqual(Object.keys(changed(applyRingStyleDefaults, {}, style)), [
      'radius',
      'lineWidth',
      'gapWidth',
      'tickCount',
      'arcStart',
      'arcAngle',
    ]);
  }
});

test('the ring radius counts null as defined, but not a null outer radius', () => {
  const cases = [
    [{ radius: null, outerRadius: 2 }, null],
    [{ outerRadius: null }, 0.8],
    [{ outerRadius: 1.1 }, 1.1],
    [{ radius: 0.3, outerRadius: 1.1 }, 0.3],
    [undefined, 0.8],
  ];
  for (const [params, expected] of cases) {
    assert.equal(changed(applyRingStyleDefaults, params, 'Double').radius, expected);
    assert.equal(changed(applyRingStyleDefaults, params, 'Ornate').radius, expected);
  }
});

test('a segmented ring keeps only its own fields, and takes no outer radius', () => {
  const params = changed(
    applyRingStyleDefaults,
    { outerRadius: 1.4, arcAngle: 1, lineWidth: 0.05 },
    'Segmented',
  );
  assert.deepEqual(params, { radius: 0.8, segments: 8, arcFraction: 0.7, lineWidth: 0.05, arcStart: 0 });
});

test('shape style changes build each set in order', () => {
  const cases = [
    ['Polygon', { radius: 0.6, sides: 6, rotation: 0 }],
    ['Circle', { radius: 0.6, rotation: 0 }],
    ['Hexagram', { radius: 0.6, vertices: 3 }],
    ['Pentagram', { radius: 0.6, points: 5, step: 2 }],
    ['Flower', { radius: 0.8, petals: 6 }],
    ['Spirograph', { R: 0.8, r: 0.2, d: 0.4, resolution: 360 }],
  ];
  for (const [style, expected] of cases) {
    const params = changed(applyShapeStyleDefaults, { fillOpacity: 0.5, dashed: true }, style);
    assert.equal(JSON.stringify(params), JSON.stringify(expected), style);
  }
});

test('a shape style the table does not name leaves the parameters as they are', () => {
  const params = { radius: 0.3, weird: 1 };
  const layer = { params };
  applyShapeStyleDefaults(layer, 'Blob');
  assert.equal(layer.params, params);
  assert.deepEqual(params, { radius: 0.3, weird: 1 });
  assert.deepEqual(changed(applyShapeStyleDefaults, undefined, 'toString'), {});
});

test('a shape turned into a pentagram has its star corrected', () => {
  const cases = [
    [{ points: 6.7, step: 9 }, 6, 2],
    [{ points: 3, step: 2 }, 5, 2],
    [{ points: 9, step: 'x' }, 9, 2],
    [{ points: 11, step: 4.9 }, 11, 4],
  ];
  for (const [old, points, step] of cases) {
    const params = changed(applyShapeStyleDefaults, old, 'Pentagram');
    assert.deepEqual([params.points, params.step], [points, step], JSON.stringify(old));
  }
});

test('effect style changes build each set, unknown styles getting the aura set', () => {
  const cases = [
    ['Core', { radius: 0.12 }],
    ['Particles', { radius: 1.1, count: 60, size: 0.02 }],
    ['Aura', { radius: 0.95, opacity: 0.28 }],
    ['MaskCircle', { radius: 0.6, fill: false, fillOpacity: 0.25 }],
    ['LightPillar', { height: 3, width: 0.5, opacity: 0.8, glowLayers: 2 }],
    ['BurstRays', { count: 8, length: 1.5, width: 0.15, opacity: 0.7 }],
    ['RisingOrbs', { count: 6, radius: 0.8, size: 0.06, speed: 0.4, riseHeight: 2.5 }],
    ['Smoke', { radius: 0.95, opacity: 0.28 }],
    ['constructor', { radius: 0.95, opacity: 0.28 }],
  ];
  for (const [style, expected] of cases) {
    assert.equal(JSON.stringify(changed(applyEffectStyleDefaults, undefined, style)), JSON.stringify(expected));
  }
});

test('effect changes carry the old values and drop the fields the new style lacks', () => {
  assert.deepEqual(changed(applyEffectStyleDefaults, { radius: 0.3, count: 90 }, 'Core'), { radius: 0.3 });
  assert.deepEqual(changed(applyEffectStyleDefaults, { radius: 0.4 }, 'MaskCircle'), {
    radius: 0.4,
    fill: false,
    fillOpacity: 0.25,
  });
  assert.deepEqual(changed(applyEffectStyleDefaults, { radius: 1.3, count: 5 }, 'Nebula'), {
    radius: 1.3,
    opacity: 0.28,
  });
});

test('a mask keeps its fill only when the old fill was exactly true', () => {
  for (const [fill, expected] of [[true, true], ['true', false], [1, false], [null, false]]) {
    assert.equal(changed(applyEffectStyleDefaults, { fill }, 'MaskCircle').fill, expected);
  }
});

test('rune style changes only fill a missing radius and count', () => {
  const params = { seed: 7 };
  const layer = { params };
  applyRuneStyleDefaults(layer, 'Bits');
  assert.equal(layer.params, params);
  assert.deepEqual(params, { seed: 7, radius: 0.9, count: 24 });
  assert.deepEqual(changed(applyRuneStyleDefaults, { radius: null, count: 3 }), { radius: null, count: 3 });
  assert.deepEqual(changed(applyRuneStyleDefaults, undefined), { radius: 0.9, count: 24 });
});

test('parameters that are not a record are replaced by a fresh one first', () => {
  assert.deepEqual(changed(applyRingStyleDefaults, [1, 2], 'Band').innerRadius, 0.6);
  assert.deepEqual(changed(applyRuneStyleDefaults, null), { radius: 0.9, count: 24 });
});

test('the largest star step follows the point count, raised to five first', () => {
  const cases = [
    [4, 2],
    [5, 2],
    [6, 2],
    [7, 3],
    [8, 3],
    [9, 4],
    [10, 4],
    [15, 7],
    [7.9, 3],
    [null, 2],
    [NaN, 2],
    ['12', 2],
    [Infinity, 2],
  ];
  for (const [points, expected] of cases) assert.equal(maxStarStep(points), expected, String(points));
});

test('a star step is floored and held between two and the largest step', () => {
  const cases = [
    [3, 7, 3],
    [3.8, 7, 3],
    [1, 7, 2],
    [-4, 7, 2],
    [9, 7, 3],
    ['3', 7, 2],
    [NaN, 9, 2],
    [Infinity, 15, 2],
    [-Infinity, 15, 2],
    [undefined, 15, 2],
  ];
  for (const [step, points, expected] of cases) {
    assert.equal(clampStarStep(step, points), expected, `${step} of ${points}`);
  }
});

test('star parameters are corrected in place', () => {
  const cases = [
    [{ points: 6.7, step: 9 }, { points: 6, step: 2 }],
    [{ points: null, step: 2 }, { points: 5, step: 2 }],
    [{ points: 'many', step: 3 }, { points: 5, step: 2 }],
    [{ step: 2 }, { points: 5, step: 2 }],
    [{ points: 12, step: 5 }, { points: 12, step: 5 }],
  ];
  for (const [params, expected] of cases) {
    const record = { ...params };
    normalizeStarParams(record);
    assert.deepEqual(record, expected, JSON.stringify(params));
  }
});
