// Offscreen captures: every image gets its own renderer, scene and freshly assembled figure,
// released as soon as the image is read back, so nothing is shared with the live viewer.
import * as THREE from 'three';
import { ArcanixAssembler } from '../assembler/index.js';
import { disposeObjectTree } from '../viewer/index.js';
import { applyVisibilityBoostToScene } from './visibility-boost.js';

const DEFAULT_BACKGROUND = 0x1a1a1a;
const FRAME_MARGIN = 1.15;
// The invisible drop target spans 3 by 3, so a figure is never framed tighter than this.
const MIN_HALF_EXTENT = 1.5;
const SIDE_DISTANCE_FACTOR = 3.2;
const SIDE_ELEVATION = Math.PI / 6;

export function getPngBackgroundSuffix(transparent) {
  return transparent ? '_alpha' : '_opaque';
}

function resolveOptions(options = {}) {
  return {
    transparent: options.transparent !== false,
    backgroundColor: options.backgroundColor ?? DEFAULT_BACKGROUND,
    visibilityBoost: options.visibilityBoost || 'none',
    customBoostSettings: options.customBoostSettings ?? {},
    sourceRenderer: options.sourceRenderer ?? null,
  };
}

export function createCaptureRenderer(edge, { transparent, backgroundColor, sourceRenderer }) {
  const renderer = new THREE.WebGLRenderer({
    antialias: true,
    alpha: transparent,
    premultipliedAlpha: false,
    preserveDrawingBuffer: true,
    stencil: true,
  });
  // Pixel ratio 1: the image has exactly the requested pixels on every screen.
  renderer.setPixelRatio(1);
  renderer.setSize(edge, edge, false);
  // A GPU that cannot give the whole size quietly gives a smaller drawing buffer; the image
  // would then be smaller than its file name says.
  const gl = renderer.getContext();
  if (gl.drawingBufferWidth !== edge || gl.drawingBufferHeight !== edge) {
    const given = `${gl.drawingBufferWidth} by ${gl.drawingBufferHeight}`;
    releaseRenderer(renderer);
    throw new Error(`the GPU cannot draw a ${edge} by ${edge} pixel image (it gives ${given}); choose a smaller size`);
  }
  if (sourceRenderer) {
    renderer.outputColorSpace = sourceRenderer.outputColorSpace;
    renderer.toneMapping = sourceRenderer.toneMapping;
    renderer.toneMappingExposure = sourceRenderer.toneMappingExposure;
  }
  renderer.setClearColor(backgroundColor, transparent ? 0 : 1);
  return renderer;
}

export function createCaptureScene(transparent, backgroundColor) {
  const scene = new THREE.Scene();
  if (!transparent) scene.background = new THREE.Color(backgroundColor);
  scene.add(new THREE.AmbientLight(0xffffff, 0.4));
  const sun = new THREE.DirectionalLight(0xffffff, 0.8);
  sun.position.set(5, 10, 7.5);
  scene.add(sun);
  return scene;
}

// Gives up the GPU context at once instead of waiting for collection: browsers keep only a
// few contexts alive and drop the oldest (the viewer's) when there are too many.
function releaseRenderer(renderer) {
  renderer.dispose();
  renderer.forceContextLoss();
}

export function createCaptureContext(renderer, scene, camera, circle) {
  return {
    renderer,
    scene,
    camera,
    circle,
    // Poses and draws without reading the image back: for a pose whose image is not kept.
    render(time) {
      const animate = circle.userData?.onAnimate;
      if (typeof animate === 'function') animate(time);
      renderer.render(scene, camera);
    },
    capture(time) {
      this.render(time);
      return renderer.domElement.toDataURL('image/png');
    },
    dispose() {
      scene.remove(circle);
      disposeObjectTree(circle);
      releaseRenderer(renderer);
    },
  };
}

// Renderer, scene and boosted figure, with its world box from the objects' own boxes.
function prepareFigure(config, edge, options) {
  const settings = resolveOptions(options);
  const renderer = createCaptureRenderer(edge, settings);
  try {
    const scene = createCaptureScene(settings.transparent, settings.backgroundColor);
    const circle = new ArcanixAssembler().assemble(config);
    applyVisibilityBoostToScene(circle, settings.visibilityBoost, settings.transparent, settings.customBoostSettings);
    scene.add(circle);
    circle.updateMatrixWorld(true);
    const box = new THREE.Box3().setFromObject(circle);
    // A figure without geometry frames the origin rather than an infinite box.
    if (box.isEmpty()) box.set(new THREE.Vector3(), new THREE.Vector3());
    return { renderer, scene, circle, box };
  } catch (error) {
    releaseRenderer(renderer);
    throw error;
  }
}

const extent = (low, high) => Math.max(Math.abs(low), Math.abs(high));

export function createOffscreenCaptureContext(config, edge, options = {}) {
  const { renderer, scene, circle, box } = prepareFigure(config, edge, options);
  const h = FRAME_MARGIN * Math.max(extent(box.min.x, box.max.x), extent(box.min.z, box.max.z), MIN_HALF_EXTENT);
  const camera = new THREE.OrthographicCamera(-h, h, h, -h, 0.1, 100);
  camera.position.set(0, 10, 0);
  camera.lookAt(0, 0, 0);
  return createCaptureContext(renderer, scene, camera, circle);
}

export function createSideViewCaptureContext(config, edge, options = {}) {
  const { renderer, scene, circle, box } = prepareFigure(config, edge, options);
  const middle = (box.min.y + box.max.y) / 2;
  const e =
    FRAME_MARGIN *
    Math.max(
      extent(box.min.x, box.max.x),
      extent(box.min.z, box.max.z),
      extent(box.min.y, box.max.y),
      MIN_HALF_EXTENT,
    );
  const d = SIDE_DISTANCE_FACTOR * e;
  const camera = new THREE.PerspectiveCamera(45, 1, 0.1, 1000);
  camera.position.set(0, middle + d * Math.sin(SIDE_ELEVATION), d * Math.cos(SIDE_ELEVATION));
  camera.lookAt(0, middle, 0);
  return createCaptureContext(renderer, scene, camera, circle);
}
