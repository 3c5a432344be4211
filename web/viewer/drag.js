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
    // The circle's record, found by identity at the press, and where it stood then.
    draggedLayer: null,
    pressPosition: new THREE.Vector2(),
    // The object's local x and y at the press, and the ground points of the press and of the
    // latest move (document coordinates); the written position follows their difference.
    objectStart: new THREE.Vector2(),
    groundStart: null,
    groundNow: null,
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

const isContainer = (layer) => layer?.type === 'Group' && layer.style === 'Container';
const numberOrZero = (value) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

// The top-level circle that a container object of the current root was built from. Ids need not
// be unique, so the object's place among the root's objects of that id picks among the circles
// of that id (each visible circle gives one object, a repeated one as many as its copies).
export function findCircleForObject(drag, object) {
  const layers = drag.dependencies.state?.config?.layers;
  const root = drag.viewer.currentCircle;
  if (!Array.isArray(layers) || !root || !object) return null;
  const id = object.userData?.layerId;
  const circles = layers.filter((layer) => isContainer(layer) && layer.visible !== false && layer.id === id);
  const objects = root.children.filter((child) => child.userData?.isArcanixContainer === true && child.userData.layerId === id);
  const index = objects.indexOf(object);
  if (index < 0) return null;
  return (circles.length === objects.length ? circles[index] : circles[0]) ?? null;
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
function forgetDrag(drag) {
  drag.draggedObject = null;
  drag.draggedLayerId = null;
  drag.draggedLayer = null;
  drag.groundStart = null;
  drag.groundNow = null;
}

function dropDragIfStale(drag) {
  if (!drag.draggedObject || drag.draggedObject.parent === drag.viewer.currentCircle) return false;
  forgetDrag(drag);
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
  const layer = findCircleForObject(drag, picked);
  drag.draggedLayer = layer;
  if (layer) drag.pressPosition.set(numberOrZero(layer.positionX), numberOrZero(layer.positionY));
  drag.objectStart.set(picked.position.x, picked.position.y);
  const p = groundPointUnderPointer(drag);
  drag.groundStart = p;
  drag.groundNow = p;
  if (state._selectedLayerId !== drag.draggedLayerId) {
    state._selectedLayerId = drag.draggedLayerId;
    refreshSelection(drag);
  }
  drag.viewer.controls.enabled = false;
  canvasOf(drag).style.cursor = 'grabbing';
  // The suppressed default would have moved the focus off a check box clicked before (drag
  // mode's own), where the page shortcuts are not taken.
  blurFocusedControl(canvasOf(drag));
  event.preventDefault();
}

function blurFocusedControl(canvas) {
  const focused = canvas.ownerDocument?.activeElement;
  if (focused && focused !== canvas && typeof focused.blur === 'function') focused.blur();
}

// The ground displacement since the press; a press off the ground starts counting at the
// first move that meets it.
function groundDisplacement(drag) {
  if (!drag.groundStart || !drag.groundNow) return new THREE.Vector2();
  return drag.groundNow.clone().sub(drag.groundStart);
}

export function onDragPointerMove(drag, event) {
  if (!isActive(drag)) return;
  dropDragIfStale(drag);
  updatePointerFromEvent(drag, event);
  if (drag.draggedObject) {
    const p = groundPointUnderPointer(drag);
    if (p) {
      drag.groundStart ??= p;
      drag.groundNow = p;
      // Moved by the displacement, not put under the pointer: the object's local position also
      // holds the circle's own transform.
      const moved = groundDisplacement(drag).add(drag.objectStart);
      drag.draggedObject.position.x = moved.x;
      drag.draggedObject.position.y = moved.y;
    }
    return;
  }
  canvasOf(drag).style.cursor = pickContainerAtPointer(drag) ? 'grab' : '';
}

export function endDrag(drag, cursor = '') {
  const { state, rebuild, updateLayersGUI } = drag.dependencies;
  if (!state || dropDragIfStale(drag) || !drag.draggedObject) return false;
  // Written from the press and the pointer, never from the object, whose position an orbit
  // or the circle's own transform also moves.
  const layer = drag.draggedLayer;
  if (layer && state.config?.layers?.includes(layer)) {
    const position = groundDisplacement(drag).add(drag.pressPosition);
    layer.positionX = roundToHundredths(position.x);
    layer.positionY = roundToHundredths(position.y);
  }
  forgetDrag(drag);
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
