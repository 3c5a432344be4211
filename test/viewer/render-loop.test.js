import test from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';
import { renderFrame, renderLoop } from '../../web/viewer/render-loop.js';

function fakeViewer(root) {
  const calls = [];
  const scene = new THREE.Scene();
  if (root) scene.add(root);
  return {
    calls,
    window: { requestAnimationFrame: (fn) => calls.push(['frame requested', fn]) },
    scene,
    camera: new THREE.PerspectiveCamera(),
    renderer: { render: (s, c) => calls.push(['render', s, c]) },
    controls: { update: () => calls.push(['controls']) },
    clock: { getDelta: () => 0.25 },
    currentCircle: root ?? null,
    totalTime: 0,
    highlight: null,
  };
}

test('each frame advances the time, poses the root at the total time, updates the controls and renders', () => {
  const root = new THREE.Group();
  const times = [];
  root.userData.onAnimate = (time) => times.push(time);
  const viewer = fakeViewer(root);
  renderFrame(viewer, null);
  renderFrame(viewer, null);
  assert.deepEqual(times, [0.25, 0.5]);
  assert.equal(viewer.totalTime, 0.5);
  assert.deepEqual(
    viewer.calls.map((c) => c[0]),
    ['controls', 'render', 'controls', 'render'],
  );
  assert.equal(viewer.calls[1][1], viewer.scene);
  assert.equal(viewer.calls[1][2], viewer.camera);
});

test('a frame without a scene graph still renders the background', () => {
  const viewer = fakeViewer(null);
  assert.doesNotThrow(() => renderFrame(viewer, 'arcanix-1'));
  assert.deepEqual(viewer.calls.map((c) => c[0]), ['controls', 'render']);
});

test('the loop requests its next frame before drawing, so a throwing frame does not end it', () => {
  const root = new THREE.Group();
  root.userData.onAnimate = () => {
    throw new Error('pose failed');
  };
  const viewer = fakeViewer(root);
  assert.throws(() => renderLoop(viewer, () => null), /pose failed/);
  assert.equal(viewer.calls[0][0], 'frame requested');
});
