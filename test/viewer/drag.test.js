// Drag mode over a real assembled document, with a stand-in canvas: picking circles, moving
// them on the ground plane and writing the rounded position at the end of a drag.
import test from 'node:test';
import assert from 'node:assert/strict';
import * as THREE from 'three';
import { ArcanixAssembler } from '../../web/assembler/index.js';
import {
  createDragMode,
  endDrag,
  findLayerById,
  getPickableContainers,
  onDragPointerDown,
  onDragPointerLeave,
  onDragPointerMove,
  onDragPointerUp,
  pickContainerAtPointer,
  planePointToLayerXY,
  updatePointerFromEvent,
} from '../../web/viewer/drag.js';

const WIDTH = 800;
const HEIGHT = 600;

function band(id) {
  return { id, type: 'Ring', style: 'Band', visible: true, params: { innerRadius: 0.6, outerRadius: 0.8, opacity: 0.5 } };
}

function circle(id, extra = {}) {
  return { id, type: 'Group', style: 'Container', visible: true, params: {}, children: [band(`${id}-ring`)], ...extra };
}

// A viewer record as far as drag mode reads it; the camera looks straight down on the ground.
function setup(layers, { dragMode = true } = {}) {
  const camera = new THREE.PerspectiveCamera(60, WIDTH / HEIGHT, 0.1, 1000);
  camera.position.set(0, 10, 0);
  camera.lookAt(0, 0, 0);
  camera.updateMatrixWorld();
  const canvas = {
    style: { cursor: '' },
    getBoundingClientRect: () => ({ left: 0, top: 0, width: WIDTH, height: HEIGHT }),
  };
  const viewer = { camera, renderer: { domElement: canvas }, controls: { enabled: false }, currentCircle: null, scene: new THREE.Scene(), highlight: null };
  const state = { dragMode, config: { speed: 1, layers }, _selectedLayerId: null };
  const calls = [];
  const assembler = new ArcanixAssembler();
  const rebuild = () => {
    calls.push('rebuild');
    if (viewer.currentCircle) viewer.scene.remove(viewer.currentCircle);
    viewer.currentCircle = assembler.assemble(state.config);
    viewer.scene.add(viewer.currentCircle);
  };
  rebuild();
  calls.length = 0;
  const dependencies = {
    state,
    rebuild,
    updateLayersGUI: () => calls.push('updateLayersGUI'),
    renderLayerPanel: () => calls.push('renderLayerPanel'),
    refreshParamsPanel: () => calls.push('refreshParamsPanel'),
  };
  return { drag: createDragMode(viewer, dependencies), viewer, state, calls, canvas, camera };
}

// The client position of a ground point (document x, y) as seen by the camera.
function clientAt(camera, x, y) {
  const ndc = new THREE.Vector3(x, 0, -y).project(camera);
  return { clientX: ((ndc.x + 1) / 2) * WIDTH, clientY: ((1 - ndc.y) / 2) * HEIGHT, preventDefault() { this.prevented = true; } };
}

test('the pointer is turned into device coordinates with y upwards', () => {
  const { drag } = setup([]);
  const cases = [
    [0, 0, -1, 1],
    [WIDTH, HEIGHT, 1, -1],
    [WIDTH / 2, HEIGHT / 4, 0, 0.5],
  ];
  for (const [clientX, clientY, x, y] of cases) {
    updatePointerFromEvent(drag, { clientX, clientY });
    assert.deepEqual([drag.pointer.x, drag.pointer.y], [x, y]);
  }
});

test('a ground point maps to the document position (x, -z)', () => {
  assert.deepEqual(planePointToLayerXY(new THREE.Vector3(1.5, 0, 2)).toArray(), [1.5, -2]);
});

test('only visible circles are candidates and the nearest box along the ray wins', () => {
  const layers = [circle('arcanix-1'), circle('arcanix-2', { positionX: 3 }), circle('arcanix-3', { positionX: -3, visible: false })];
  const { drag, camera } = setup(layers);
  assert.deepEqual(getPickableContainers(drag).map((o) => o.userData.layerId), ['arcanix-1', 'arcanix-2']);
  const at = (x, y) => {
    updatePointerFromEvent(drag, clientAt(camera, x, y));
    return pickContainerAtPointer(drag)?.userData.layerId ?? null;
  };
  assert.equal(at(0, 0), 'arcanix-1');
  assert.equal(at(3, 0), 'arcanix-2');
  assert.equal(at(-3, 0), null, 'a hidden circle cannot be picked');
  assert.equal(at(0, 2.5), null);
});

test('a circle lifted above the ground is nearer along the ray than one below it', () => {
  const layers = [circle('arcanix-1'), circle('arcanix-2', { positionZ: 1.5 })];
  const { drag, camera } = setup(layers);
  updatePointerFromEvent(drag, clientAt(camera, 0.7, 0));
  assert.equal(pickContainerAtPointer(drag).userData.layerId, 'arcanix-2');
});

test('findLayerById answers the first match, parents before children, and null without a document', () => {
  const layers = [circle('arcanix-1'), circle('arcanix-1-ring')];
  const { drag, state } = setup(layers);
  assert.equal(findLayerById(drag, 'arcanix-1-ring'), layers[0].children[0]);
  state.config = null;
  assert.equal(findLayerById(drag, 'arcanix-1'), null);
});

test('dragging a circle by (1.234, -0.5) stores 1.23 and -0.5, then rebuilds and refreshes', () => {
  const layers = [circle('arcanix-1')];
  const { drag, state, calls, camera, canvas, viewer } = setup(layers);
  const down = clientAt(camera, 0.3, 0.2);
  onDragPointerDown(drag, down);
  assert.ok(down.prevented);
  assert.equal(state._selectedLayerId, 'arcanix-1');
  assert.equal(canvas.style.cursor, 'grabbing');
  assert.equal(viewer.controls.enabled, false);
  onDragPointerMove(drag, clientAt(camera, 1.534, -0.3));
  const object = drag.draggedObject;
  assert.ok(Math.abs(object.position.x - 1.234) < 1e-6 && Math.abs(object.position.y + 0.5) < 1e-6);
  assert.equal(layers[0].positionX ?? 0, 0, 'the document waits for the release');
  onDragPointerUp(drag);
  assert.deepEqual([layers[0].positionX, layers[0].positionY], [1.23, -0.5]);
  assert.deepEqual(calls, ['renderLayerPanel', 'refreshParamsPanel', 'rebuild', 'updateLayersGUI']);
  assert.equal(canvas.style.cursor, 'grab');
  assert.equal(viewer.controls.enabled, false, 'orbiting stays off while drag mode is on');
  assert.equal(drag.draggedObject, null);
});

test('the grab offset keeps the circle where it was taken, relative to the pointer', () => {
  const layers = [circle('arcanix-1', { positionX: 2, positionY: 1 })];
  const { drag, camera } = setup(layers);
  onDragPointerDown(drag, clientAt(camera, 2.5, 1.2));
  onDragPointerMove(drag, clientAt(camera, 3.5, 1.2));
  onDragPointerUp(drag);
  assert.deepEqual([layers[0].positionX, layers[0].positionY], [3, 1]);
});

test('a press on the selected circle keeps it selected and does not redraw the panels', () => {
  const { drag, state, calls, camera } = setup([circle('arcanix-1')]);
  state._selectedLayerId = 'arcanix-1';
  onDragPointerDown(drag, clientAt(camera, 0, 0));
  assert.equal(state._selectedLayerId, 'arcanix-1');
  assert.deepEqual(calls, []);
});

test('a press beside every circle clears the selection once; a second press does nothing', () => {
  const { drag, state, calls, camera } = setup([circle('arcanix-1')]);
  state._selectedLayerId = 'arcanix-1-ring';
  onDragPointerDown(drag, clientAt(camera, 3, 3));
  assert.equal(state._selectedLayerId, null);
  assert.deepEqual(calls, ['renderLayerPanel', 'refreshParamsPanel']);
  onDragPointerDown(drag, clientAt(camera, 3, 3));
  assert.deepEqual(calls, ['renderLayerPanel', 'refreshParamsPanel']);
  onDragPointerUp(drag);
  assert.deepEqual(calls, ['renderLayerPanel', 'refreshParamsPanel'], 'a release without a drag rebuilds nothing');
});

test('presses and moves are ignored with drag mode off or without a scene graph', () => {
  const off = setup([circle('arcanix-1')], { dragMode: false });
  onDragPointerDown(off.drag, clientAt(off.camera, 0, 0));
  assert.equal(off.state._selectedLayerId, null);
  assert.equal(off.drag.draggedObject, null);

  const empty = setup([circle('arcanix-1')]);
  empty.viewer.currentCircle = null;
  onDragPointerDown(empty.drag, clientAt(empty.camera, 0, 0));
  onDragPointerMove(empty.drag, clientAt(empty.camera, 0, 0));
  assert.equal(empty.state._selectedLayerId, null);
  assert.equal(empty.canvas.style.cursor, '');
});

test('events before the state exists are ignored', () => {
  const { drag, camera } = setup([circle('arcanix-1')]);
  drag.dependencies = {};
  assert.doesNotThrow(() => {
    onDragPointerDown(drag, clientAt(camera, 0, 0));
    onDragPointerMove(drag, clientAt(camera, 0, 0));
    onDragPointerUp(drag);
    onDragPointerLeave(drag);
  });
  assert.equal(endDrag(drag), false);
});

test('hovering shows "grab" over a circle and the default cursor elsewhere', () => {
  const { drag, camera, canvas } = setup([circle('arcanix-1')]);
  onDragPointerMove(drag, clientAt(camera, 0.2, 0));
  assert.equal(canvas.style.cursor, 'grab');
  onDragPointerMove(drag, clientAt(camera, 4, 0));
  assert.equal(canvas.style.cursor, '');
});

test('leaving the canvas mid-drag ends it with the position reached and the default cursor', () => {
  const layers = [circle('arcanix-1')];
  const { drag, camera, canvas, calls } = setup(layers);
  onDragPointerDown(drag, clientAt(camera, 0, 0));
  onDragPointerMove(drag, clientAt(camera, -0.755, 0.4449));
  onDragPointerLeave(drag);
  assert.deepEqual([layers[0].positionX, layers[0].positionY], [-0.75, 0.44]);
  assert.equal(canvas.style.cursor, '');
  assert.deepEqual(calls.slice(-2), ['rebuild', 'updateLayersGUI']);
});

test('a circle deleted during the drag is not written, yet the scene and panels refresh', () => {
  const layers = [circle('arcanix-1')];
  const { drag, camera, state, calls } = setup(layers);
  onDragPointerDown(drag, clientAt(camera, 0, 0));
  const removed = state.config.layers.pop();
  assert.equal(endDrag(drag, 'grab'), true);
  assert.equal(removed.positionX, undefined);
  assert.deepEqual(calls.slice(-2), ['rebuild', 'updateLayersGUI']);
});

test('a rebuild during a drag drops the held circle without writing from the old scene graph', () => {
  const layers = [circle('arcanix-1')];
  const { drag, camera, calls, viewer } = setup(layers);
  onDragPointerDown(drag, clientAt(camera, 0, 0));
  onDragPointerMove(drag, clientAt(camera, 1, 0));
  drag.dependencies.rebuild();
  calls.length = 0;
  onDragPointerMove(drag, clientAt(camera, 2, 0));
  onDragPointerUp(drag);
  assert.equal(layers[0].positionX, undefined);
  assert.deepEqual(calls, []);
  assert.equal(drag.draggedObject, null);
  assert.equal(viewer.controls.enabled, false);
});

// A Group nested in a circle under the id of a later circle, or two circles sharing an id:
// files and older documents have both.
test('the pressed circle itself receives the position, not another layer of the same id', () => {
  const nested = { id: 'arcanix-2', type: 'Group', style: 'Container', visible: true, params: {}, children: [band('inner')] };
  const cases = [
    ['a nested group before it', [circle('arcanix-1', { children: [band('ring-1'), nested] }), circle('arcanix-2', { positionX: 3 })], 1],
    ['an earlier circle', [circle('twin'), circle('twin', { positionX: 3 })], 1],
  ];
  for (const [label, layers, dragged] of cases) {
    const before = JSON.parse(JSON.stringify(layers));
    const { drag, camera } = setup(layers);
    onDragPointerDown(drag, clientAt(camera, 3.2, 0.1));
    onDragPointerMove(drag, clientAt(camera, 4.2, 0.6));
    onDragPointerUp(drag);
    assert.deepEqual([layers[dragged].positionX, layers[dragged].positionY], [4, 0.5], label);
    for (const [index, layer] of layers.entries()) {
      if (index !== dragged) assert.deepEqual(layer, before[index], `${label}: the other layer is untouched`);
    }
  }
});

test('the written position is the position at the press plus the ground displacement since', () => {
  const offset = { transform: { position: { x: 0.5, y: -0.25, z: 0 } } };
  const orbiting = { animation: { orbitSpeed: 2, orbitRadius: 1 } };
  const cases = [
    // label, circle fields, pointer displacement, stored position
    ['a click on a circle with its own transform', { positionX: 1, positionY: 1, ...offset }, [0, 0], [1, 1]],
    ['a drag of a circle with its own transform', { positionX: 1, positionY: 1, ...offset }, [1, -0.5], [2, 0.5]],
    ['a click on an orbiting circle', { positionX: 1, ...orbiting }, [0, 0], [1, 0]],
    ['a drag of an orbiting circle', { positionX: 1, ...orbiting }, [0.5, 0.25], [1.5, 0.25]],
  ];
  for (const [label, fields, [dx, dy], stored] of cases) {
    const layers = [circle('arcanix-1', fields)];
    const { drag, camera, viewer } = setup(layers);
    const animate = (time) => viewer.currentCircle.userData.onAnimate(time);
    animate(0);
    animate(0.4); // the orbit has carried the circle away from its centre
    const start = [1.1, 0.9];
    onDragPointerDown(drag, clientAt(camera, ...start));
    animate(0.7);
    onDragPointerMove(drag, clientAt(camera, start[0] + dx, start[1] + dy));
    animate(0.9);
    onDragPointerUp(drag);
    assert.deepEqual([layers[0].positionX, layers[0].positionY], stored, label);
  }
});
