// The one channel through which the model reaches the application:
// {state, t, rebuild, updateLayersGUI, createDefaultLayer}. Members are read
// at call time, so a replaced state.config is always the one seen.

let layerDefaultsDependencies = null;

export function setLayerDefaultsDependencies(record) {
  layerDefaultsDependencies = record;
}

export function getLayerDefaultsDependencies() {
  return layerDefaultsDependencies;
}

// The current document, or undefined before start-up has wired the record.
export function currentConfig() {
  return layerDefaultsDependencies?.state?.config;
}

export function requireDependencies() {
  if (!layerDefaultsDependencies) {
    throw new Error('layer defaults dependencies are not set');
  }
  return layerDefaultsDependencies;
}

export function callRebuild() {
  requireDependencies().rebuild();
}

// rebuild (scene, autosave, undo snapshot), then the layer list and panels.
export function refresh() {
  const deps = requireDependencies();
  deps.rebuild();
  deps.updateLayersGUI();
}
