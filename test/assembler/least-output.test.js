import test from 'node:test';
import assert from 'node:assert/strict';
import { Color } from 'three';
import { COMPONENT_FACTORIES } from '../../web/generators/index.js';
import { factoryArguments } from '../../web/assembler/factory-args.js';
import { leastOutput } from '../../web/assembler/least-output.js';
import { census } from '../support/census.js';

// Count fields per component key, each tried absent and at a few values a file may hold.
const COUNTS = {
  Ring_Segmented: 'segments',
  Ring_Ornate: 'tickCount',
  Shape_Polygon: 'sides',
  Shape_Hexagram: 'vertices',
  Shape_Pentagram: 'points',
  Shape_Flower: 'petals',
  Shape_Spirograph: 'resolution',
  Rune_Ring: 'count',
  Rune_Box: 'count',
  Rune_Bits: 'count',
  Effect_Particles: 'count',
  Effect_BurstRays: 'count',
  Effect_RisingOrbs: 'count',
};
const VALUES = [undefined, null, 0, 1, 2.5, 6.5, '5', 12, 120, 721, -3];

test('the least output a layer\'s counts promise is never more than its builder makes', () => {
  for (const key of Object.keys(COMPONENT_FACTORIES)) {
    for (const value of Object.hasOwn(COUNTS, key) ? VALUES : [undefined]) {
      const params = { radius: 1, R: 0.8, r: 0.2, d: 0.4, fillOpacity: 0.5 };
      if (value !== undefined) params[COUNTS[key]] = value;
      let built;
      try {
        built = COMPONENT_FACTORIES[key](...factoryArguments(key, params, new Color(1, 1, 1)));
      } catch {
        continue; // refused by the builder itself
      }
      const made = census(built);
      const least = leastOutput(key, params);
      const name = `${key} with ${COUNTS[key]} ${String(value)}`;
      assert.ok(least.objects <= made.objects, `${name}: ${least.objects} objects promised, ${made.objects} made`);
      assert.ok(least.vertices <= made.vertices, `${name}: ${least.vertices} vertices promised, ${made.vertices} made`);
    }
  }
});

test('the least output follows the counts: a thousand steps promise at least a thousand pieces', () => {
  const cases = [
    ['Ring_Segmented', { segments: 1000 }, 1001, 130000],
    ['Shape_Spirograph', { resolution: 1000 }, 1, 50001],
    ['Rune_Box', { count: 1000 }, 2001, 5000],
    ['Shape_Polygon', { sides: 1000 }, 1, 1001],
    ['Effect_Particles', { count: Infinity }, 1, 0],
  ];
  for (const [key, params, objects, vertices] of cases) assert.deepEqual(leastOutput(key, params), { objects, vertices }, key);
});
