import test from 'node:test';
import assert from 'node:assert/strict';
import { createSeededRandom } from '../../web/generators/index.js';

const draws = (seed, n) => {
  const random = createSeededRandom(seed);
  return Array.from({ length: n }, () => random());
};

const samples = [
  { seed: 42000, expected: [0.888439, 0.324643, 0.289982, 0.284316, 0.134734, 0.490716] },
  { seed: 42001, expected: [0.227696, 0.729375, 0.651916] },
];

for (const { seed, expected } of samples) {
  test(`seeded generator from ${seed} yields the known sequence`, () => {
    const values = draws(seed, expected.length);
    values.forEach((value, i) => assert.equal(value.toFixed(6), expected[i].toFixed(6)));
  });
}

test('the same seed repeats exactly and a different seed does not', () => {
  assert.deepEqual(draws(7, 50), draws(7, 50));
  assert.notDeepEqual(draws(7, 50), draws(8, 50));
});

const equivalentSeeds = [
  { name: 'a fractional seed acts as the whole number below it', seed: 42000.75, same: 42000 },
  { name: 'a negative fractional seed rounds down', seed: -1.5, same: 2 ** 32 - 2 },
  { name: 'seeds wrap modulo 2^32', seed: 2 ** 32 + 5, same: 5 },
  { name: 'a numeric text acts as its number', seed: '42000', same: 42000 },
];

for (const { name, seed, same } of equivalentSeeds) {
  test(`seeded generator: ${name}`, () => {
    assert.deepEqual(draws(seed, 10), draws(same, 10));
  });
}

test('seeded draws lie in [0, 1)', () => {
  for (const seed of [0, 1, 42000, 2 ** 32 - 1]) {
    for (const value of draws(seed, 2000)) assert.ok(value >= 0 && value < 1, `${value} out of range`);
  }
});
