import test from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';
import { createRebuild } from '../../web/app/rebuild.js';

function fakeViewer(assemble) {
  let deltas = 0;
  return {
    scene: new THREE.Scene(),
    assembler: { assemble },
    clock: { getDelta: () => (deltas += 1, 0.5) },
    get deltasRead() {
      return deltas;
    },
    currentCircle: null,
    totalTime: 0,
    highlight: null,
  };
}

function graph() {
  const root = new THREE.Group();
  root.add(new THREE.Mesh(new THREE.PlaneGeometry(), new THREE.MeshBasicMaterial()));
  root.add(new THREE.LineLoop(new THREE.BufferGeometry(), new THREE.LineBasicMaterial()));
  return root;
}

test('rebuild swaps the scene graph, releases the old one, restarts time, saves and records', () => {
  const calls = [];
  const built = [];
  const viewer = fakeViewer((config) => {
    calls.push(`assemble ${config.name}`);
    const root = graph();
    built.push(root);
    return root;
  });
  const state = { config: { name: 'A' } };
  const rebuild = createRebuild({
    viewer,
    state,
    saveConfig: () => calls.push('save'),
    recordHistory: () => calls.push('record'),
  });
  rebuild();
  const first = built[0];
  const released = [];
  first.traverse((o) => o.geometry?.addEventListener('dispose', () => released.push(o.type)));
  const highlight = new THREE.Box3Helper(new THREE.Box3());
  viewer.scene.add(highlight);
  viewer.highlight = highlight;
  viewer.totalTime = 12;

  state.config = { name: 'B' };
  rebuild();
  assert.deepEqual(calls, ['assemble A', 'save', 'record', 'assemble B', 'save', 'record']);
  assert.equal(first.parent, null);
  assert.deepEqual(released.sort(), ['LineLoop', 'Mesh']);
  assert.equal(viewer.highlight, null);
  assert.equal(highlight.parent, null);
  assert.equal(viewer.currentCircle, built[1]);
  assert.equal(built[1].parent, viewer.scene);
  assert.equal(viewer.totalTime, 0);
  assert.equal(viewer.deltasRead, 2);
});

test('a failed assembly logs "Build failed:", leaves no scene graph and still saves and records', (t) => {
  const logged = [];
  t.mock.method(console, 'error', (...args) => logged.push(args));
  let fail = false;
  const viewer = fakeViewer(() => {
    if (fail) throw new Error('bad layer');
    return graph();
  });
  const calls = [];
  const rebuild = createRebuild({
    viewer,
    state: { config: {} },
    saveConfig: () => calls.push('save'),
    recordHistory: () => calls.push('record'),
  });
  rebuild();
  const old = viewer.currentCircle;
  fail = true;
  viewer.totalTime = 3;
  rebuild();
  assert.equal(viewer.currentCircle, null);
  assert.equal(old.parent, null);
  assert.equal(viewer.totalTime, 0);
  assert.deepEqual(calls, ['save', 'record', 'save', 'record']);
  assert.equal(logged.length, 1);
  assert.equal(logged[0][0], 'Build failed:');
  assert.equal(logged[0][1].message, 'bad layer');
  fail = false;
  rebuild();
  assert.ok(viewer.currentCircle);
});
