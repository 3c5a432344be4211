// Renders one assembled figure from straight above through a renderer with a stencil buffer.
// The test hands in the document; each canvas pixel then spans 1/100 of a figure unit.
import * as THREE from 'three';
import { ArcanixAssembler } from '../../web/assembler/index.js';

const SIZE = 300;
const HALF_SPAN = 1.5;

const renderer = new THREE.WebGLRenderer({ stencil: true, preserveDrawingBuffer: true, antialias: false });
renderer.setPixelRatio(1);
renderer.setSize(SIZE, SIZE);
renderer.setClearColor(0x000000, 1);
document.body.appendChild(renderer.domElement);

const camera = new THREE.OrthographicCamera(-HALF_SPAN, HALF_SPAN, HALF_SPAN, -HALF_SPAN, 0.1, 100);
camera.position.set(0, 10, 0);
camera.up.set(0, 0, -1); // the figure's +Y then points up on screen
camera.lookAt(0, 0, 0);

window.renderFigure = (config, time = 0) => {
  const scene = new THREE.Scene();
  const root = new ArcanixAssembler().assemble(config);
  scene.add(root);
  root.userData.onAnimate(time);
  renderer.render(scene, camera);
};

// RGB of the pixel at figure coordinates (x, y).
window.figurePixel = (x, y) => {
  const gl = renderer.getContext();
  const px = Math.round(SIZE / 2 + (x / HALF_SPAN) * (SIZE / 2));
  const py = Math.round(SIZE / 2 + (y / HALF_SPAN) * (SIZE / 2)); // readPixels counts rows from the bottom
  const out = new Uint8Array(4);
  gl.readPixels(px, py, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, out);
  return [out[0], out[1], out[2]];
};

window.maskReady = true;
