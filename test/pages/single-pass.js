// Draws one assembled figure as the viewer does (its camera, lights, background, antialiasing
// and stencil buffer) twice: with the materials as built, and with every mesh material put back
// to three.js's two passes for transparent double-sided materials. Answers the pixels that
// differ and the draw calls of each.
import * as THREE from 'three';
import { ArcanixAssembler } from '../../web/assembler/index.js';
import { VIEWER_BACKGROUND } from '../../web/viewer/viewer.js';

const WIDTH = 480;
const HEIGHT = 320;

const renderer = new THREE.WebGLRenderer({ antialias: true, stencil: true, preserveDrawingBuffer: true });
renderer.setPixelRatio(1);
renderer.setSize(WIDTH, HEIGHT);
document.body.appendChild(renderer.domElement);

const camera = new THREE.PerspectiveCamera(60, WIDTH / HEIGHT, 0.1, 1000);
camera.position.set(0, 5, 8);
camera.lookAt(0, 0, 0);

function draw(scene) {
  renderer.render(scene, camera);
  const gl = renderer.getContext();
  const pixels = new Uint8Array(WIDTH * HEIGHT * 4);
  gl.readPixels(0, 0, WIDTH, HEIGHT, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
  return { pixels, calls: renderer.info.render.calls };
}

function setMeshPasses(root, singlePass) {
  root.traverse((object) => {
    if (!object.isMesh) return;
    for (const material of [object.material].flat()) {
      material.forceSinglePass = singlePass;
      material.needsUpdate = true;
    }
  });
}

window.comparePasses = (config, time) => {
  const scene = new THREE.Scene();
  scene.background = new THREE.Color(VIEWER_BACKGROUND);
  scene.add(new THREE.AmbientLight(0xffffff, 0.4));
  const sun = new THREE.DirectionalLight(0xffffff, 0.8);
  sun.position.set(5, 10, 7.5);
  scene.add(sun);
  const root = new ArcanixAssembler().assemble(config);
  scene.add(root);
  root.userData.onAnimate(time);
  const singlePassMeshes = [];
  root.traverse((object) => {
    // The circle backgrounds and the drop target are one-sided and drawn once anyway.
    if (object.isMesh && object.material.side === THREE.DoubleSide) singlePassMeshes.push(object.material.forceSinglePass);
  });
  let shownMeshes = 0;
  root.traverseVisible((object) => {
    if (object.isMesh && object.material.side === THREE.DoubleSide && object.material.visible) shownMeshes += 1;
  });
  const built = draw(scene);
  setMeshPasses(root, false);
  const twoPass = draw(scene);
  let differing = 0;
  let lit = 0;
  for (let i = 0; i < built.pixels.length; i += 4) {
    const same =
      built.pixels[i] === twoPass.pixels[i] &&
      built.pixels[i + 1] === twoPass.pixels[i + 1] &&
      built.pixels[i + 2] === twoPass.pixels[i + 2];
    if (!same) differing += 1;
    if (Math.max(built.pixels[i], built.pixels[i + 1], built.pixels[i + 2]) > 24) lit += 1;
  }
  return {
    differing,
    lit,
    builtCalls: built.calls,
    twoPassCalls: twoPass.calls,
    meshes: singlePassMeshes.length,
    shownMeshes,
    singlePassMeshes: singlePassMeshes.filter(Boolean).length,
  };
};

window.singlePassReady = true;
