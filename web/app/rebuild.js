import { assembleSceneGraph, releaseSceneGraph, resetAnimationTime } from '../viewer/index.js';

// The one refresh path of the scene: a new scene graph from the document, the animations
// restarted, the autosave written and an undo step offered. A failed assembly still saves
// and records the document.
export function createRebuild({ viewer, state, saveConfig, recordHistory }) {
  return function rebuild() {
    releaseSceneGraph(viewer);
    assembleSceneGraph(viewer, state.config);
    resetAnimationTime(viewer);
    saveConfig();
    recordHistory();
  };
}
