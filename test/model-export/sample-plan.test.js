import { test } from 'node:test';
import assert from 'node:assert/strict';
import { samplePlan, turningOf } from '../../web/model-export/sample-plan.js';

const keysOf = (plan) => plan.poses.filter((_, i) => plan.keyed[i]);
const gaps = (times) => times.slice(1).map((time, i) => time - times[i]);
const close = (a, b) => Math.abs(a - b) < 1e-9;

function assertKeepsSamples(plan, n, step) {
  const keys = keysOf(plan);
  assert.equal(plan.keyCount, keys.length);
  for (let k = 0; k <= n; k += 1) assert.ok(keys.some((time) => close(time, k * step)), `sample ${k} is a key`);
  for (const gap of gaps(plan.poses)) assert.ok(gap > 0, 'pose times grow');
}

test('without a turn or a speed curve the plan poses and keys the sample times alone', () => {
  const plan = samplePlan(29, 4 / 29, { rate: 0.5, varies: false });
  assert.equal(plan.poses.length, 30);
  assert.equal(plan.keyCount, 30);
  plan.poses.forEach((time, k) => assert.equal(time, k * (4 / 29)));
});

test('a fast turn gets keys between the samples, evenly, fewer than a quarter turn apart', () => {
  // [rate, samples a second, keys a sample interval]
  const cases = [
    [5, 1, 4], // 5 rad a sample: 3.2 quarter turns
    [30, 29 / 4, 3], // 4.1 rad a sample
    [Math.PI / 2, 1, 2], // exactly a quarter turn a sample
    [3, 1, 2],
  ];
  for (const [rate, fps, between] of cases) {
    const n = 6;
    const plan = samplePlan(n, 1 / fps, { rate, varies: false });
    assertKeepsSamples(plan, n, 1 / fps);
    assert.equal(plan.poses.length, plan.keyCount, 'every pose is a key');
    assert.equal(plan.keyCount, n * between + 1, `rate ${rate}`);
    for (const gap of gaps(keysOf(plan))) {
      assert.ok(gap * rate < Math.PI / 2, `rate ${rate}: ${gap * rate} rad between keys`);
      assert.ok(close(gap, 1 / fps / between), 'evenly');
    }
  }
});

test('with a speed curve the figure is posed at every display frame between the samples, keyed only where it turns fast', () => {
  const step = 4 / 29;
  const slow = samplePlan(29, step, { rate: 6, varies: true });
  assertKeepsSamples(slow, 29, step);
  assert.equal(slow.keyCount, 30, 'only the samples are keys');
  const frames = slow.poses.filter((time) => keysOf(slow).every((key) => !close(key, time)));
  assert.equal(frames.length, 239, 'every frame between 0 and 4 s, none of them a sample');
  for (const time of frames) assert.ok(close(time * 60, Math.round(time * 60)), `${time} is a display frame`);
  for (const gap of gaps(slow.poses)) assert.ok(gap <= 1 / 60 + 1e-12, `${gap} between two calls`);

  const fast = samplePlan(29, step, { rate: 24, varies: true });
  assertKeepsSamples(fast, 29, step);
  assert.deepEqual(fast.poses, slow.poses, 'the same calls: the turn sums as the viewer sums it');
  assert.ok(fast.keyCount > 30);
  for (const gap of gaps(keysOf(fast))) assert.ok(gap * 24 < Math.PI / 2, `${gap * 24} rad between keys`);
});

test('past a quarter turn a display frame the keys come closer than the frames, but not much more than four a frame', () => {
  const plan = samplePlan(4, 0.25, { rate: 216, varies: false });
  assertKeepsSamples(plan, 4, 0.25);
  for (const gap of gaps(keysOf(plan))) assert.ok(gap * 216 < Math.PI / 2, `${gap * 216} rad between keys`);
  assert.ok(plan.keyCount > 60 + 1, 'closer than the frames');
  const wild = samplePlan(2, 1, { rate: 1e9, varies: false });
  assertKeepsSamples(wild, 2, 1);
  assert.equal(wild.keyCount, 2 * 241 + 1);
});

test('a root says its turning through its onAnimate; one that says nothing, or nothing usable, does not turn', () => {
  const rootWith = (turning) => {
    const onAnimate = () => {};
    if (turning !== undefined) onAnimate.turning = () => turning;
    return { userData: { onAnimate } };
  };
  assert.deepEqual(turningOf(rootWith({ rate: -3, varies: true })), { rate: 3, varies: true });
  assert.deepEqual(turningOf(rootWith({ rate: 0, varies: true })), { rate: 0, varies: false });
  assert.deepEqual(turningOf(rootWith({ rate: Infinity, varies: false })), { rate: 0, varies: false });
  assert.deepEqual(turningOf(rootWith(undefined)), { rate: 0, varies: false });
  assert.deepEqual(turningOf(null), { rate: 0, varies: false });
});

test('past a quarter turn a display frame under a speed curve, every frame is a key and no call comes between two frames', () => {
  const plan = samplePlan(4, 0.25, { rate: 216, varies: true });
  assertKeepsSamples(plan, 4, 0.25);
  assert.equal(plan.poses.length, 61, 'the frames from 0 to 1 s, the samples among them');
  assert.equal(plan.keyCount, plan.poses.length, 'every pose is a key');
  plan.poses.forEach((time, j) => assert.ok(close(time, j / 60), `${time} is frame ${j}`));
});
