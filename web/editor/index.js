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
  findParentArray,
  removeLayerFromArray,
} from './main-panel.js';
