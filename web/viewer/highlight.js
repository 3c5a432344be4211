// The outline of the selected layer: a box recomputed from every vertex each frame, so it
// follows the layer's animations.
import * as THREE from 'three';

const HIGHLIGHT_COLOR = 0x3a7bfd;

function findInTree(object, layerId) {
  if (object.userData && object.userData.layerId === layerId) return object;
  for (const child of object.children) {
    const found = findInTree(child, layerId);
    if (found) return found;
  }
  return null;
}

// First object of the current root, parent before children, that carries the layer id.
export function findSceneObjectByLayerId(viewer, layerId) {
  if (!viewer.currentCircle || typeof layerId !== 'string' || layerId === '') return null;
  return findInTree(viewer.currentCircle, layerId);
}

function hideHighlight(viewer) {
  if (viewer.highlight) viewer.highlight.visible = false;
}

export function createHighlightHelper(box) {
  const helper = new THREE.Box3Helper(box, HIGHLIGHT_COLOR);
  helper.material.transparent = true;
  helper.material.opacity = 0.6;
  // Without the depth test the outline shows through the figure.
  helper.material.depthTest = false;
  helper.renderOrder = 999;
  return helper;
}

export function updateSelectionHighlight(viewer, selectedLayerId) {
  if (!selectedLayerId || !viewer.currentCircle) {
    hideHighlight(viewer);
    return;
  }
  const target = findSceneObjectByLayerId(viewer, selectedLayerId);
  if (!target) {
    hideHighlight(viewer);
    return;
  }
  viewer.currentCircle.updateWorldMatrix(true, true);
  target.updateWorldMatrix(true, true);
  const box = new THREE.Box3().setFromObject(target, true);
  if (box.isEmpty()) {
    hideHighlight(viewer);
    return;
  }
  if (viewer.highlight) {
    viewer.highlight.box.copy(box);
    viewer.highlight.visible = true;
    viewer.highlight.updateMatrixWorld(true);
    return;
  }
  const helper = createHighlightHelper(box);
  viewer.scene.add(helper);
  viewer.highlight = helper;
}

export function releaseSelectionHighlight(viewer) {
  const helper = viewer.highlight;
  if (!helper) return;
  viewer.scene.remove(helper);
  helper.geometry.dispose();
  helper.material.dispose();
  viewer.highlight = null;
}
