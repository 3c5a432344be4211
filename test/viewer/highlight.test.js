import test from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';
import {
  findSceneObjectByLayerId,
  updateSelectionHighlight,
  releaseSelectionHighlight,
} from '../../web/viewer/highlight.js';

function layerObject(layerId, ...children) {
  const object = new THREE.Group();
  object.userData.layerId = layerId;
  object.add(...children);
  return object;
}

function ringMesh(radius, x = 0) {
  const mesh = new THREE.Mesh(new THREE.RingGeometry(radius - 0.1, radius, 16), new THREE.MeshBasicMaterial());
  mesh.position.x = x;
  return mesh;
}

// A root in the ground plane holding a circle with a ring, a child repeated twice and an empty layer.
function sampleViewer() {
  const copyA = layerObject('rep', ringMesh(0.2, 1));
  const copyB = layerObject('rep', ringMesh(0.2, -1));
  const circle = layerObject('arcanix-1', ringMesh(1.5), copyA, copyB, layerObject('empty'));
  circle.userData.isArcanixContainer = true;
  const root = new THREE.Group();
  root.rotation.x = -Math.PI / 2;
  root.add(circle);
  return { scene: new THREE.Scene(), currentCircle: root, highlight: null, parts: { circle, copyA, copyB } };
}

test('findSceneObjectByLayerId answers the first object in parent-before-children order', () => {
  const viewer = sampleViewer();
  assert.equal(findSceneObjectByLayerId(viewer, 'arcanix-1'), viewer.parts.circle);
  assert.equal(findSceneObjectByLayerId(viewer, 'rep'), viewer.parts.copyA);
  assert.equal(findSceneObjectByLayerId(viewer, 'missing'), null);
  assert.equal(findSceneObjectByLayerId(viewer, ''), null);
  assert.equal(findSceneObjectByLayerId({ ...viewer, currentCircle: null }, 'arcanix-1'), null);
});

test('a selected circle is outlined around the whole circle, in the ground plane', () => {
  const viewer = sampleViewer();
  updateSelectionHighlight(viewer, 'arcanix-1');
  const helper = viewer.highlight;
  assert.ok(helper instanceof THREE.Box3Helper);
  assert.equal(helper.parent, viewer.scene);
  assert.equal(helper.visible, true);
  assert.equal(helper.renderOrder, 999);
  assert.equal(helper.material.depthTest, false);
  assert.equal(helper.material.opacity, 0.6);
  assert.equal(helper.material.color.getHex(), 0x3a7bfd);
  // Turned a quarter about X: the ring's extent lies in X and Z, flat in Y.
  assert.ok(Math.abs(helper.box.max.x - 1.5) < 1e-6);
  assert.ok(Math.abs(helper.box.max.z - 1.5) < 1e-6);
  assert.ok(Math.abs(helper.box.max.y - helper.box.min.y) < 1e-6);
});

test('a repeated layer is outlined around its first copy only', () => {
  const viewer = sampleViewer();
  updateSelectionHighlight(viewer, 'rep');
  const { box } = viewer.highlight;
  assert.ok(box.min.x > 0.7 && box.max.x < 1.3, `box ${box.min.x}..${box.max.x}`);
});

test('the outline follows a moved object on the next update and reuses the helper', () => {
  const viewer = sampleViewer();
  updateSelectionHighlight(viewer, 'rep');
  const helper = viewer.highlight;
  viewer.parts.copyA.position.x = 2;
  updateSelectionHighlight(viewer, 'rep');
  assert.equal(viewer.highlight, helper);
  assert.ok(viewer.highlight.box.min.x > 2.7);
});

test('the outline hides for no selection, an unknown layer, an empty layer and no root', () => {
  for (const [selected, dropRoot] of [
    [null, false],
    ['missing', false],
    ['empty', false],
    ['arcanix-1', true],
  ]) {
    const viewer = sampleViewer();
    updateSelectionHighlight(viewer, 'arcanix-1');
    if (dropRoot) viewer.currentCircle = null;
    updateSelectionHighlight(viewer, selected);
    assert.equal(viewer.highlight.visible, false, `selected ${selected}`);
  }
});

test('releasing the highlight removes it and frees its geometry and material', () => {
  const viewer = sampleViewer();
  updateSelectionHighlight(viewer, 'arcanix-1');
  const helper = viewer.highlight;
  const released = [];
  helper.geometry.addEventListener('dispose', () => released.push('geometry'));
  helper.material.addEventListener('dispose', () => released.push('material'));
  releaseSelectionHighlight(viewer);
  assert.equal(viewer.highlight, null);
  assert.equal(helper.parent, null);
  assert.deepEqual(released.sort(), ['geometry', 'material']);
  assert.doesNotThrow(() => releaseSelectionHighlight(viewer));
});
