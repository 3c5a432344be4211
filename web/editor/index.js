export { createTextDictionary } from './text-dictionary.js';
export { setTextDependencies, t, updateOverlayText } from './text-lookup.js';
export {
  buildHeaderPanels,
  initHeaderPanels,
  closeHeaderPopovers,
  initHeaderPopovers,
  setHeaderPanelsContext,
} from './header-panels.js';
export { renderSettingsModal } from './settings-modal.js';
export { phrasePieces, setPhraseText } from './phrase-breaks.js';
export {
  layerFolderOpenState,
  applyFolderOpenState,
  captureFolderOpenState,
  collectLayerPaths,
  pruneFolderOpenState,
} from './folder-state.js';
export {
  setLayerPanelDependencies,
  renderLayerPanel,
  renderContainerEntry,
  renderLayerRow,
  createIconButton,
  getLayerIcon,
  isLayerRecord,
  startContainerRename,
} from './layer-list.js';
export {
  setMainPanelDependencies,
  initGUI,
  selectLayerAndRefreshGUI,
  refreshParamsPanel,
  updateLayersGUI,
  updateShownValues,
  findParentArray,
  removeLayerFromArray,
} from './main-panel.js';
export { setParamPanelDependencies, setLayerFolderDependencies } from './param-dependencies.js';
export { PARAM_RANGES } from './param-ranges.js';
export {
  addParamController,
  buildGenericParams,
  buildAnimationControls,
  buildTransformControls,
  buildRepeatControls,
  buildMaskControls,
} from './param-controls.js';
export {
  buildRingStyleSelector,
  buildRuneStyleSelector,
  buildEffectStyleSelector,
  buildShapeStyleSelector,
  buildRingParams,
  buildRuneParams,
  buildEffectParams,
  buildShapeParams,
  buildDashControls,
} from './style-panels.js';
export { getColorThemeOptions, getColorRoleOptions } from './folder-options.js';
export { buildLayerFolder } from './layer-folder.js';
