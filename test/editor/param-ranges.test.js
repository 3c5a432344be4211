import test from 'node:test';
import assert from 'node:assert/strict';
import { PARAM_RANGES, genericRange } from '../../web/editor/param-ranges.js';

const TWO_PI = Math.PI * 2;

test('listed fields take the table bounds whatever their value', () => {
  const cases = [
    ['count', 500, { min: 1, max: 120, step: 1 }],
    ['rotation', 0, { min: -TWO_PI, max: TWO_PI }],
    ['sides', 3, { min: 3, max: 12, step: 1 }],
    ['segments', 8, { min: 3, max: 64, step: 1 }],
    ['petals', 6, { min: 3, max: 16, step: 1 }],
    ['outerRadius', 9, { min: 0.01, max: 3.5 }],
    ['size', 0.02, { min: 0.001, max: 0.2 }],
    ['thickness', 0.1, { min: 0.001, max: 0.5 }],
    ['density', 1, { min: 0.1, max: 10 }],
  ];
  for (const [field, value, expected] of cases) {
    assert.deepEqual({ ...genericRange(field, value) }, expected, field);
  }
});

test('unlisted number fields span five times their size either way, one when zero', () => {
  const cases = [
    [0, -5, 5],
    [-0.4, -2, 2],
    [3, -15, 15],
    [Number.NaN, -5, 5],
  ];
  for (const [value, min, max] of cases) {
    assert.deepEqual(genericRange('wobble', value), { min, max }, String(value));
  }
});

test('the range table cannot be changed by a caller', () => {
  assert.throws(() => {
    PARAM_RANGES.radius.max = 10;
  });
  assert.equal(genericRange('radius', 1).max, 3);
  assert.equal(genericRange('constructor', 2).max, 10, 'inherited names are not table rows');
});
