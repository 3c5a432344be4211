// The live viewer: scene, camera, renderer, controls and lights, plus the one assembler that
// every rebuild reuses. One record, created once, before the application state exists.
import * as THREE from 'three';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';
import { ArcanixAssembler } from '../assembler/index.js';
import { compileProgramKeepers } from './program-keepers.js';
import { viewerSizeOf } from './resize.js';

export const VIEWER_BACKGROUND = 0x08080f;

// The canvas is given the viewer panel's size before its context exists, so the drawing buffer
// is made once at the size it keeps: every later size change reallocates it, which a
// software-rendered context pays for dearly at start.
function createSizedRenderer(doc, { width, height }, pixelRatio) {
  const canvas = doc.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  canvas.style.width = `${width}px`;
  canvas.style.height = `${height}px`;
  const renderer = new THREE.WebGLRenderer({ canvas, antialias: true, stencil: true });
  // Taken once: a window moved to another screen keeps its first pixel ratio. At ratio 1 the
  // canvas already has its size, and setting it again would reallocate the buffer.
  if (pixelRatio !== 1) renderer.setPixelRatio(pixelRatio);
  return renderer;
}

export function createViewer(win = window) {
  const doc = win.document;
  const scene = new THREE.Scene();
  scene.background = new THREE.Color(VIEWER_BACKGROUND);

  const camera = new THREE.PerspectiveCamera(60, win.innerWidth / win.innerHeight, 0.1, 1000);
  camera.position.set(0, 5, 8);
  camera.lookAt(0, 0, 0);

  const renderer = createSizedRenderer(doc, viewerSizeOf(win), win.devicePixelRatio);
  (doc.getElementById('viewer-panel') ?? doc.body).appendChild(renderer.domElement);

  const controls = new OrbitControls(camera, renderer.domElement);
  controls.enableDamping = true;
  controls.dampingFactor = 0.05;

  scene.add(new THREE.AmbientLight(0xffffff, 0.4));
  const sun = new THREE.DirectionalLight(0xffffff, 0.8);
  sun.position.set(5, 10, 7.5);
  scene.add(sun);

  return {
    window: win,
    scene,
    camera,
    renderer,
    controls,
    // Never released: holds the figure's shader programs across rebuilds.
    programKeepers: compileProgramKeepers(renderer, scene, camera),
    assembler: new ArcanixAssembler(),
    clock: new THREE.Clock(),
    currentCircle: null,
    totalTime: 0,
    highlight: null,
  };
}

// The background as 0xRRGGBB; captures use it for their opaque background.
export function getViewerBackgroundColorHex(viewer) {
  const background = viewer.scene.background;
  return background && background.isColor ? background.getHex() : 0x1a1a1a;
}
