// Drag mode: with `dragMode` on, a press on a circle selects and grabs it, moving the pointer
// slides the circle's object across the ground plane, and the release writes the position,
// rounded to hundredths, into the document and rebuilds.
import * as THREE from 'three';
import { updateSelectionHighlight } from './highlight.js';

// The record the drag listeners read at every event (members may be filled after the
// listeners are installed; until `state` is there every event is ignored):
//   state, rebuild, updateLayersGUI, renderLayerPanel, refreshParamsPanel
export function createDragMode(viewer, dependencies = {}) {
  return {
    viewer,
    dependencies,
    raycaster: new THREE.Raycaster(),
    pointer: new THREE.Vector2(),
    // The world ground y = 0, whatever the height of the circle being dragged.
    groundPlane: new THREE.Plane(new THREE.Vector3(0, 1, 0), 0),
    draggedObject: null,
    draggedLayerId: null,
    // Document coordinates of the press point relative to the circle's position.
    grabOffset: new THREE.Vector2(),
  };
}

function canvasOf(drag) {
  return drag.viewer.renderer.domElement;
}

export function updatePointerFromEvent(drag, event) {
  const rect = canvasOf(drag).getBoundingClientRect();
  drag.pointer.x = ((event.clientX - rect.left) / rect.width) * 2 - 1;
  drag.pointer.y = 1 - ((event.clientY - rect.top) / rect.height) * 2;
  drag.raycaster.setFromCamera(drag.pointer, drag.viewer.camera);
}

function flatten(layers, found = []) {
  if (!Array.isArray(layers)) return found;
  for (const layer of layers) {
    if (!layer || typeof layer !== 'object') continue;
    found.push(layer);
    flatten(layer.children, found);
  }
  return found;
}

export function findLayerById(drag, id) {
  const layers = drag.dependencies.state?.config?.layers;
  if (!Array.isArray(layers)) return null;
  return flatten(layers).find((layer) => layer.id === id) ?? null;
}

export function getPickableContainers(drag) {
  const root = drag.viewer.currentCircle;
  if (!root) return [];
  return root.children.filter((child) => child.visible && child.userData?.isArcanixContainer === true);
}

// The nearest circle whose precise world box the ray enters in front of its origin.
export function pickContainerAtPointer(drag) {
  const root = drag.viewer.currentCircle;
  if (!root) return null;
  root.updateWorldMatrix(true, true);
  const { ray } = drag.raycaster;
  const box = new THREE.Box3();
  const hit = new THREE.Vector3();
  let best = null;
  let bestDistance = Infinity;
  for (const candidate of getPickableContainers(drag)) {
    box.setFromObject(candidate, true);
    if (box.isEmpty() || !ray.intersectBox(box, hit)) continue;
    const distance = hit.distanceToSquared(ray.origin);
    if (distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

// The root lies turned a quarter turn about X: a ground point (x, 0, z) is the document
// position (x, -z).
export function planePointToLayerXY(point) {
  return new THREE.Vector2(point.x, -point.z);
}

function groundPointUnderPointer(drag) {
  const point = new THREE.Vector3();
  return drag.raycaster.ray.intersectPlane(drag.groundPlane, point) ? planePointToLayerXY(point) : null;
}

function roundToHundredths(value) {
  return Math.round(value * 100) / 100;
}

function setOrbitFromDragMode(drag) {
  drag.viewer.controls.enabled = !drag.dependencies.state?.dragMode;
}

function refreshSelection(drag) {
  const { state, renderLayerPanel, refreshParamsPanel } = drag.dependencies;
  renderLayerPanel?.();
  refreshParamsPanel?.();
  updateSelectionHighlight(drag.viewer, state._selectedLayerId);
}

function isActive(drag) {
  const state = drag.dependencies.state;
  return Boolean(state && state.dragMode && drag.viewer.currentCircle);
}

// A rebuild while a circle is held (undo by keyboard, for example) releases the scene graph
// that holds the object: the drag is dropped without writing anything from the old graph.
function dropDragIfStale(drag) {
  if (!drag.draggedObject || drag.draggedObject.parent === drag.viewer.currentCircle) return false;
  drag.draggedObject = null;
  drag.draggedLayerId = null;
  setOrbitFromDragMode(drag);
  canvasOf(drag).style.cursor = drag.dependencies.state?.dragMode ? 'grab' : '';
  return true;
}

export function onDragPointerDown(drag, event) {
  if (!isActive(drag)) return;
  dropDragIfStale(drag);
  updatePointerFromEvent(drag, event);
  const picked = pickContainerAtPointer(drag);
  const state = drag.dependencies.state;
  if (!picked) {
    if (state._selectedLayerId) {
      state._selectedLayerId = null;
      refreshSelection(drag);
    }
    return;
  }
  drag.draggedObject = picked;
  drag.draggedLayerId = picked.userData.layerId;
  const p = groundPointUnderPointer(drag);
  const layer = p ? findLayerById(drag, drag.draggedLayerId) : null;
  if (layer) drag.grabOffset.set(p.x - (layer.positionX ?? 0), p.y - (layer.positionY ?? 0));
  if (state._selectedLayerId !== drag.draggedLayerId) {
    state._selectedLayerId = drag.draggedLayerId;
    refreshSelection(drag);
  }
  drag.viewer.controls.enabled = false;
  canvasOf(drag).style.cursor = 'grabbing';
  event.preventDefault();
}

export function onDragPointerMove(drag, event) {
  if (!isActive(drag)) return;
  dropDragIfStale(drag);
  updatePointerFromEvent(drag, event);
  if (drag.draggedObject) {
    const p = groundPointUnderPointer(drag);
    if (p) {
      drag.draggedObject.position.x = p.x - drag.grabOffset.x;
      drag.draggedObject.position.y = p.y - drag.grabOffset.y;
    }
    return;
  }
  canvasOf(drag).style.cursor = pickContainerAtPointer(drag) ? 'grab' : '';
}

export function endDrag(drag, cursor = '') {
  const { state, rebuild, updateLayersGUI } = drag.dependencies;
  if (!state || dropDragIfStale(drag) || !drag.draggedObject) return false;
  const layer = findLayerById(drag, drag.draggedLayerId);
  if (layer) {
    layer.positionX = roundToHundredths(drag.draggedObject.position.x);
    layer.positionY = roundToHundredths(drag.draggedObject.position.y);
  }
  drag.draggedObject = null;
  drag.draggedLayerId = null;
  setOrbitFromDragMode(drag);
  canvasOf(drag).style.cursor = cursor;
  rebuild?.();
  updateLayersGUI?.();
  return true;
}

export function onDragPointerUp(drag) {
  const state = drag.dependencies.state;
  if (!state) return;
  const ended = endDrag(drag, state.dragMode ? 'grab' : '');
  if (!ended && state.dragMode) drag.viewer.controls.enabled = false;
}

export function onDragPointerLeave(drag) {
  endDrag(drag, '');
}

// The canvas does not capture the pointer: leaving it ends a drag where the pointer left.
export function installDragMode(viewer, dependencies) {
  const drag = createDragMode(viewer, dependencies);
  const canvas = canvasOf(drag);
  canvas.addEventListener('pointerdown', (event) => onDragPointerDown(drag, event));
  canvas.addEventListener('pointermove', (event) => onDragPointerMove(drag, event));
  canvas.addEventListener('pointerup', () => onDragPointerUp(drag));
  canvas.addEventListener('pointerleave', () => onDragPointerLeave(drag));
  return drag;
}
