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
