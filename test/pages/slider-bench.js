// The slider-document benchmark's Chromium side (bench/slider-documents.mjs drives it): the
// viewer's own assembly, release and drawing, one step at a time, so that the driver can read the
// page's memory between them. Also builds the floor of bench/nested-rings-floor.js.
import { nestedRingsFloor } from '../../bench/nested-rings-floor.js';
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
