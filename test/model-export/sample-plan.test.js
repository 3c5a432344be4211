import { test } from 'node:test';
import assert from 'node:assert/strict';
import { EXTRA_KEY_BOUND, boundedStrides, samplePlan, strideOf, turningOf, widestGap } from '../../web/model-export/sample-plan.js';

const still = { turn: 0, bend: 0, wave: 0, size: 0, jumps: false, varies: false };
const moving = (fields) => ({ ...still, ...fields });
const close = (a, b) => Math.abs(a - b) < 1e-9;
const isFrame = (time) => Math.abs(time * 60 - Math.round(time * 60)) < 1e-6;

// The key times of each class of a plan.
function keyTimes(plan) {
  return plan.strides.map((_, c) => plan.poses.filter((pose) => pose.classes.includes(c)).map((pose) => pose.time));
}

test('a node is keyed between the samples only where its own motion is too fast for them, every so many display frames', () => {
  const step = 4 / 29;
  // [what, motion, frames between its keys (0: the samples alone)]
  const cases = [
    ['standing still', still, 0],
    ['turning at 1 rad/s', moving({ turn: 1 }), 0],
    ['turning at 150 rad/s', moving({ turn: 150 }), 1],
    ['turning at 25 rad/s', moving({ turn: 25 }), 3],
    ['a gentle speed curve', moving({ turn: 1, bend: 0.8, varies: true }), 0],
    ['a sharp speed curve', moving({ turn: 50, bend: 7854, varies: true }), 1],
    ['a slow pulse', moving({ wave: 2, size: 0.1 }), 0],
    ['a fast pulse', moving({ wave: 50, size: 0.3 }), 1],
    ['a jump at each cycle', moving({ jumps: true }), 1],
    ['a rate past the largest number', moving({ turn: Infinity }), 0],
  ];
  for (const [what, motion, stride] of cases) assert.equal(strideOf(widestGap(motion), step), stride, what);
});

test('each class keeps the sample times; a faster one adds every m-th frame that is no sample, and nothing else', () => {
  const n = 29;
  const step = 4 / 29;
  const plan = samplePlan(n, step, [0, 0, 3, 1, 3], false);
  assert.deepEqual(plan.strides, [0, 1, 3]);
  const [samples, everyFrame, everyThird] = keyTimes(plan);
  assert.deepEqual(samples, Array.from({ length: n + 1 }, (_, k) => k * step));
  for (const [times, stride] of [[everyFrame, 1], [everyThird, 3]]) {
    for (let k = 0; k <= n; k += 1) assert.ok(times.some((time) => close(time, k * step)), `sample ${k}, stride ${stride}`);
    const frames = times.filter((time) => !samples.some((sample) => close(sample, time)));
    assert.ok(frames.every((time) => isFrame(time) && Math.round(time * 60) % stride === 0), `stride ${stride}: frames only`);
    assert.equal(frames.length, Math.floor(239 / stride), `stride ${stride}: of the 239 frames inside 4 s`);
    assert.equal(plan.keyCounts[plan.strides.indexOf(stride)], times.length);
  }
  assert.equal(plan.poses.length, everyFrame.length, 'no pose that keys nothing without a speed curve');
  for (let i = 1; i < plan.poses.length; i += 1) assert.ok(plan.poses[i].time > plan.poses[i - 1].time, 'pose times grow');
});

test('under a speed curve every display frame is a pose, and a sample between two frames is shown before the next', () => {
  const step = 4 / 29;
  const plan = samplePlan(29, step, [0], true);
  const frames = plan.poses.filter((pose) => pose.classes.length === 0);
  assert.equal(frames.length, 239, 'every frame between 0 and 4 s, none of them a sample: they only sum');
  assert.ok(frames.every((pose) => isFrame(pose.time)));
  for (const pose of plan.poses.filter((p) => p.classes.length > 0)) {
    if (isFrame(pose.time)) assert.equal(pose.next, undefined, `${pose.time} is a frame`);
    else assert.ok(pose.next > pose.time && pose.next - pose.time < 1 / 60 + 1e-12 && isFrame(pose.next), `${pose.time} before ${pose.next}`);
  }
  assert.equal(samplePlan(29, step, [0], false).poses.every((pose) => pose.next === undefined), true, 'without a curve nothing is shown between');
});

test('past the bound the nodes needing the most extra keys fall back to the sample times, and no more of them than needed', () => {
  const n = 120;
  const step = 0.25;
  // Every frame over 30 s, the samples left out: 1,800 - 120 = 1,680 a node; every third, 480.
  const strides = [1, 3, 0, 1, 3, 1];
  assert.deepEqual(boundedStrides(strides, n, step), { strides, fallen: 0 });
  assert.deepEqual(boundedStrides(strides, n, step, 1680 * 3 + 480 * 2), { strides, fallen: 0 });
  assert.deepEqual(boundedStrides(strides, n, step, 1680 * 3 + 480 * 2 - 1), { strides: [0, 3, 0, 1, 3, 1], fallen: 1 });
  assert.deepEqual(boundedStrides(strides, n, step, 480), { strides: [0, 0, 0, 0, 3, 0], fallen: 4 });
  assert.ok(EXTRA_KEY_BOUND >= 1e5);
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
