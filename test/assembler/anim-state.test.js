import test from 'node:test';
import assert from 'node:assert/strict';
import { resetAnimState } from '../../web/assembler/index.js';
import { assemble, band, circle, doc, layerObject } from './fixtures.js';

const near = (a, b, eps = 1e-9) => Math.abs(a - b) < eps;

test('records keep their starting values out of their enumerable fields', () => {
  const { root } = assemble(doc([circle([band({ id: 'b', animation: { orbitSpeed: 1, orbitRadius: 1, orbitPhase: 0.3 } })])]));
  const [record] = layerObject(root, 'b').userData._animStates;
  assert.deepEqual(Object.keys(record), ['rotateAngle', 'orbitAngle', 'lastTime']);
  assert.equal(JSON.stringify(record), '{"rotateAngle":0,"orbitAngle":0.3,"lastTime":null}');
  assert.deepEqual({ ...record._initialState }, { rotateAngle: 0, orbitAngle: 0.3, lastTime: null });
});

test('a reset record makes the next call behave like the first one after assembly', () => {
  const animation = { rotateSpeed: 1, orbitSpeed: 2, orbitRadius: 1, orbitPhase: 0.3 };
  const c = circle([band({ id: 'b', animation })], { id: 'c', containerAnimation: { type: 'orbit' } });
  const { root, animate } = assemble(doc([c]));
  const poseAt = (times) => {
    for (const t of times) animate(t);
    const b = layerObject(root, 'b');
    const circleObject = layerObject(root, 'c');
    return [b.rotation.z, b.position.x, b.position.y, circleObject.position.x, circleObject.position.y];
  };
  const first = poseAt([0, 0.5]);
  poseAt([1, 2, 3]);
  root.traverse((node) => node.userData._animStates?.forEach(resetAnimState));
  const motion = layerObject(root, 'b').userData._animStates[0];
  assert.deepEqual({ ...motion }, { rotateAngle: 0, orbitAngle: 0.3, lastTime: null });
  const orbit = layerObject(root, 'c').userData._animStates[0];
  assert.equal(orbit.orbitAngle, 0);
  assert.equal(orbit.lastTime, null);
  const again = poseAt([0, 0.5]);
  again.forEach((value, i) => assert.ok(near(value, first[i]), `value ${i}`));
});

test('a reset entrance is no longer completed', () => {
  const { root, animate } = assemble(doc([circle([band()], { id: 'c', containerAnimation: { type: 'fadeIn', duration: 1 } })]));
  animate(2);
  const [record] = layerObject(root, 'c').userData._animStates;
  assert.equal(record.containerAnimCompleted, true);
  resetAnimState(record);
  assert.equal(record.containerAnimCompleted, false);
  assert.equal(record.containerAnimDuration, 1);
});
