export { createViewer, getViewerBackgroundColorHex, VIEWER_BACKGROUND } from './viewer.js';
export { disposeObjectTree } from './dispose.js';
export { findSceneObjectByLayerId, updateSelectionHighlight, releaseSelectionHighlight } from './highlight.js';
export { releaseSceneGraph, assembleSceneGraph, resetAnimationTime } from './scene-graph.js';
export { renderFrame, renderLoop } from './render-loop.js';
export { resizeViewer } from './resize.js';
export { initLibrarySplitter, initPanelSplitter, initLayerGuiSplitter } from './splitters.js';
export { libraryPanelWidth, editorPanelWidth, layerPanelHeight } from './splitter-bounds.js';
export {
  createDragMode,
  installDragMode,
  updatePointerFromEvent,
  findLayerById,
  getPickableContainers,
  pickContainerAtPointer,
  planePointToLayerXY,
  endDrag,
} from './drag.js';
