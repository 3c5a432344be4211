export {
  createDefaultAnimation,
  normalizeAnimation,
  isArcanixLayer,
  getArcanixDisplayName,
  createDefaultChildLayers,
  createBlankConfig,
  createArcanixContainer,
  createDefaultContainerAnimation,
  createDefaultPostOrbit,
  createDefaultCircleBackground,
} from './records.js';
export { normalizeArcanixContainer, normalizeConfigArcanixs } from './normalize.js';
export { setLayerDefaultsDependencies } from './dependencies.js';
export { createDefaultLayer, createSatelliteLayer } from './new-layers.js';
export {
  applyRingStyleDefaults,
  applyShapeStyleDefaults,
  applyRuneStyleDefaults,
  applyEffectStyleDefaults,
  maxStarStep,
  clampStarStep,
  normalizeStarParams,
} from './style-defaults.js';
export {
  flattenLayers,
  findHoldingArray,
  findSelectedLayer,
  walkLayers,
  layerSubtreeContains,
  moveLayerUp,
  moveLayerDown,
  suffixLayerIds,
  duplicateLayerInArray,
  removeLayerById,
} from './tree.js';
export {
  nextArcanixNumber,
  addTopLevelLayer,
  addLayerToContainer,
  addArcanix,
  stackVertically,
  replayIntro,
} from './actions.js';
export { BASE_PRESET, BUILTIN_PRESETS } from './presets.js';
export { COLOR_THEMES } from './themes.js';
export {
  getPresetDisplayName,
  getPresetNameMap,
  getPresetOptions,
  containerFromPreset,
  applyPresetToContainer,
  resetContainerToCustom,
} from './preset-actions.js';
export { toJsonText, jsonTextFits, jsonCopy } from './json-text.js';
