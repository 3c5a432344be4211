// The slider-document benchmark's Chromium side (bench/slider-documents.mjs drives it): the
// viewer's own assembly, release and drawing, one step at a time, so that the driver can read the
// page's memory between them. Also builds a floor: the four nested rings made directly with one
// geometry and one material for the copies of each repeated layer.
import * as THREE from 'three';
import { assembleSceneGraph, createViewer, releaseSceneGraph } from '../../web/viewer/index.js';

const viewer = createViewer(window);
const gl = viewer.renderer.getContext();
const pixel = new Uint8Array(4);

// Reading one pixel waits for the draw to finish, which a bare render call does not.
function frame(time) {
  const start = performance.now();
  viewer.currentCircle?.userData.onAnimate?.(time);
  viewer.renderer.render(viewer.scene, viewer.camera);
  gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
  return performance.now() - start;
}

// The nested rings of the slider documents, four levels of 16 copies on a circle of radius 0.5.
function nestedRingsFloor() {
  const root = new THREE.Group();
  const levels = 4;
  const parts = Array.from({ length: levels }, () => ({
    geometry: new THREE.RingGeometry(0.1, 0.12, 64, 1, 0, Math.PI * 2),
    material: new THREE.MeshBasicMaterial({
      color: 0x00ffff,
      transparent: true,
      opacity: 0.5,
      blending: THREE.AdditiveBlending,
      depthWrite: false,
      side: THREE.DoubleSide,
    }),
  }));
  const fill = (parent, level) => {
    if (level === levels) return;
    for (let i = 0; i < 16; i += 1) {
      const angle = ((Math.PI * 2) / 16) * i;
      const mesh = new THREE.Mesh(parts[level].geometry, parts[level].material);
      mesh.position.set(Math.cos(angle) * 0.5, Math.sin(angle) * 0.5, 0);
      mesh.userData.layerId = `level-${level + 1}`;
      fill(mesh, level + 1);
      parent.add(mesh);
    }
  };
  const circle = new THREE.Group();
  fill(circle, 0);
  root.add(circle);
  root.rotation.x = -Math.PI / 2;
  root.userData.release = () => {
    for (const { geometry, material } of parts) {
      geometry.dispose();
      material.dispose();
    }
  };
  return root;
}

function collect() {
  if (typeof window.gc === 'function') window.gc();
}

window.sliderBench = {
  // Assembles the document (or the floor), then draws the first frame and steady ones.
  build({ json, floor = false, steadyFrames = 3 }) {
    const start = performance.now();
    if (floor) {
      const root = nestedRingsFloor();
      viewer.scene.add(root);
      viewer.currentCircle = root;
    } else {
      assembleSceneGraph(viewer, JSON.parse(json));
    }
    const assembly = performance.now() - start;
    const first = frame(0);
    const steady = [];
    for (let i = 1; i <= steadyFrames; i += 1) steady.push(frame(i / 60));
    let objects = 0;
    viewer.currentCircle?.traverse(() => {
      objects += 1;
    });
    return { assembly, first, steady, objects, geometries: viewer.renderer.info.memory.geometries };
  },
  // Releases the scene graph as a rebuild does and collects the garbage it leaves.
  release() {
    const start = performance.now();
    const root = viewer.currentCircle;
    if (root?.userData.release) {
      viewer.scene.remove(root);
      root.userData.release();
      viewer.currentCircle = null;
    } else {
      releaseSceneGraph(viewer);
    }
    frame(0);
    collect();
    return performance.now() - start;
  },
  collect,
};
window.sliderBenchReady = true;
