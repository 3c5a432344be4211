// Swapping the assembled root of the viewer.
import { disposeObjectTree } from './dispose.js';
import { releaseSelectionHighlight } from './highlight.js';

export function releaseSceneGraph(viewer) {
  if (viewer.currentCircle) {
    viewer.scene.remove(viewer.currentCircle);
    disposeObjectTree(viewer.currentCircle);
    viewer.currentCircle = null;
  }
  releaseSelectionHighlight(viewer);
}

// Assembles the document into the scene; a failed assembly leaves the viewer empty.
export function assembleSceneGraph(viewer, config) {
  try {
    const root = viewer.assembler.assemble(config);
    viewer.scene.add(root);
    viewer.currentCircle = root;
  } catch (error) {
    console.error('Build failed:', error);
    viewer.currentCircle = null;
  }
}

// Restarts the animations: the next frame counts its delta from now.
export function resetAnimationTime(viewer) {
  viewer.totalTime = 0;
  viewer.clock.getDelta();
}
