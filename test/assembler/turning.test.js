// The model export keys a figure's rotations and orbits by how fast the root says its animations
// turn, and steps it finely where it says a rate changes with time: what it says must bound
// every turn, and name every speed curve that changes a rate.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { assemble, band, circle, doc, layer, layerObject } from './fixtures.js';

const curve = (fields) => ({ type: 'sine', ...fields });

// [what, document, the rate it says (radians a second of the time handed to onAnimate), varies]
const CASES = [
  ['no animation', () => doc([circle([band()])]), 0, false],
  ['a turn at the circle\'s and the document\'s speeds', () => doc([circle([band({ animation: { rotateSpeed: 5 } })], { speed: 3 })], { speed: 2 }), 30, false],
  ['a backward orbit', () => doc([circle([band({ animation: { orbitSpeed: -4, orbitRadius: 1 } })])]), 4, false],
  ['a speed curve', () => doc([circle([band({ animation: { rotateSpeed: 2, speedCurve: curve({ amplitude: 2, frequency: 1 }) } })])]), 6, true],
  ['a flat speed curve', () => doc([circle([band({ animation: { rotateSpeed: 2, speedCurve: curve({ amplitude: 0, offset: -1.5 }) } })])]), 3, false],
  ['a speed curve on a pulse alone', () => doc([circle([band({ animation: { pulseEnabled: true, pulseSpeed: 2, pulseMagnitude: 0.1, speedCurve: curve({ amplitude: 1 }) } })])]), 0, false],
  ['an orbit entrance', () => doc([circle([band()], { containerAnimation: { type: 'orbit', orbitSpeed: 5, orbitRadius: 1 } })], { speed: 2 }), 10, false],
  ['a rise with a post-orbit', () => doc([circle([band()], { containerAnimation: { type: 'rise', duration: 0.5, postOrbit: { enabled: true, speed: -3 } } })]), 3, false],
  ['the fastest of several', () => doc([circle([band({ animation: { rotateSpeed: 1 } }), layer('Shape', 'Hexagram', {}, { animation: { orbitSpeed: 2.5, orbitRadius: 0.2 } })])]), 2.5, false],
];

test('the root says how fast its animations turn at most, and whether a speed curve changes a rate', () => {
  for (const [what, config, rate, varies] of CASES) {
    const { root } = assemble(config());
    const turning = root.userData.onAnimate.turning();
    assert.ok(Math.abs(turning.rate - rate) < 1e-12, `${what}: ${turning.rate}`);
    assert.equal(turning.varies, varies, what);
  }
});

test('no rotation or orbit turns faster than the root says, speed curves included', () => {
  const config = doc(
    [
      circle([band({ id: 'spin', animation: { rotateSpeed: 2, speedCurve: curve({ amplitude: 1.5, frequency: 0.7, offset: 0.5 }) } })], { speed: 1.5 }),
      circle([band({ id: 'orbit', animation: { orbitSpeed: -1, orbitRadius: 0.5, speedCurve: curve({ amplitude: 2, frequency: 2 }) } })]),
    ],
    { speed: 1.2 },
  );
  const { root, animate } = assemble(config);
  const { rate } = root.userData.onAnimate.turning();
  const records = [];
  root.traverse((node) => records.push(...(node.userData._animStates ?? [])));
  const angles = () => records.flatMap((record) => [record.rotateAngle, record.orbitAngle]);
  const step = 1e-3;
  animate(0);
  let before = angles();
  let fastest = 0;
  for (let k = 1; k <= 4000; k += 1) {
    animate(k * step);
    const now = angles();
    now.forEach((angle, i) => (fastest = Math.max(fastest, Math.abs(angle - before[i]) / step)));
    before = now;
  }
  assert.ok(fastest <= rate + 1e-9, `${fastest} rad/s against ${rate}`);
  assert.ok(fastest > 0.9 * rate, `the bound is near the fastest turn: ${fastest} of ${rate}`);
});

test('a moment between two frames is shown between them and adds nothing to a speed curve\'s turn', () => {
  const config = () => doc([circle([band({ id: 'spin', animation: { rotateSpeed: 5, speedCurve: curve({ amplitude: 2, frequency: 5, offset: 0 }) } })], { speed: 5 })]);
  const frames = assemble(config());
  const peeked = assemble(config());
  const turn = (root) => layerObject(root, 'spin').rotation.z;
  for (let j = 0; j <= 12; j += 1) {
    frames.animate(j / 60);
    const before = turn(peeked.root);
    if (j > 0) {
      // Half-way to frame j, shown before it is called.
      peeked.root.userData.onAnimate((j - 0.5) / 60, j / 60);
      const between = turn(peeked.root);
      peeked.animate(j / 60);
      const after = turn(peeked.root);
      assert.ok(Math.abs(between - (before + after) / 2) < 1e-9, `frame ${j}: ${between} between ${before} and ${after}`);
    } else peeked.animate(0);
    assert.equal(turn(peeked.root), turn(frames.root), `frame ${j}: the same turn as calls at the frames alone`);
  }
});
