import { updateSelectionHighlight } from './highlight.js';

export function renderFrame(viewer, selectedLayerId) {
  viewer.totalTime += viewer.clock.getDelta();
  const root = viewer.currentCircle;
  if (root && typeof root.userData.onAnimate === 'function') root.userData.onAnimate(viewer.totalTime);
  updateSelectionHighlight(viewer, selectedLayerId);
  viewer.controls.update();
  viewer.renderer.render(viewer.scene, viewer.camera);
}

// One frame per display refresh, no cap; the next frame is requested first so a throwing
// frame does not stop the loop.
export function renderLoop(viewer, getSelectedLayerId) {
  const tick = () => {
    viewer.window.requestAnimationFrame(tick);
    renderFrame(viewer, getSelectedLayerId());
  };
  tick();
}
