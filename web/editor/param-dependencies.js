// The parameter panels' one channel to the application core:
//   t                     text lookup
//   rebuild               rebuilds the scene (and writes the autosave and an undo step)
//   updateLayersGUI       redraws the layer list and the parameter folder
//   layerFolderOpenState  the folder open-state map
// Handed over once at start-up and read whenever a builder runs.
let paramPanelDependencies = null;

export function setParamPanelDependencies(record) {
  paramPanelDependencies = record;
}

export function paramPanel() {
  if (!paramPanelDependencies) throw new Error('parameter panel dependencies are not set');
  return paramPanelDependencies;
}

// The layer folders also need the live state (to tell a top-level circle) and the
// removal that keeps the selection and the open states in step:
//   state                 the application state
//   removeLayerFromArray  (holding array, id or the record itself) → removed
let layerFolderDependencies = null;

export function setLayerFolderDependencies(record) {
  layerFolderDependencies = record;
}

export function layerFolderContext() {
  if (!layerFolderDependencies) throw new Error('layer folder dependencies are not set');
  return layerFolderDependencies;
}

// Value edits redraw the scene only.
export function rebuildOnly() {
  paramPanel().rebuild();
}

// Edits that change which controls exist redraw the scene, then the panels.
export function rebuildAndRefresh() {
  const deps = paramPanel();
  deps.rebuild();
  deps.updateLayersGUI();
}
