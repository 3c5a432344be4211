export {
  LANGUAGE_STORAGE_KEY,
  DEVELOPER_MODE_STORAGE_KEY,
  AUTOSAVE_STORAGE_KEY,
  LIBRARY_STORAGE_KEY,
  getPageStorage,
  readLanguage,
  writeLanguage,
  readFlag,
  writeFlag,
  writeJson,
  storeJson,
  readJson,
  removeStoredItem,
} from './storage.js';
export {
  loadLanguageFromStorage,
  saveLanguageToStorage,
  loadDeveloperModeFromStorage,
  saveDeveloperModeToStorage,
  saveConfigToStorage,
  autosaveConfig,
  loadConfigFromStorage,
} from './settings-storage.js';
export { createAutosaveNotice } from './autosave-notice.js';
export { isDesktopHost, saveFile, openTextFile, dataURLtoBytes, resolveConfirm } from './file-bridge.js';
export {
  getPngBackgroundSuffix,
  createCaptureRenderer,
  createCaptureScene,
  createCaptureContext,
  createOffscreenCaptureContext,
  createSideViewCaptureContext,
} from './capture.js';
export { resolveVisibilityBoost, applyVisibilityBoostToScene } from './visibility-boost.js';
export {
  setImageExportDependencies,
  buildCaptureOptions,
  exportPNG,
  exportPNGSideView,
  exportTexture,
  captureLibraryThumbnail,
  getVisibilityBoostOptions,
  applyVisibilityBoostPresetToState,
} from './image-export.js';
export {
  readLibraryArray,
  writeLibraryArray,
  makeUniqueName,
  createLibraryId,
  upsertLibraryEntry,
  removeLibraryEntry,
  duplicateLibraryEntry,
  renameLibraryEntry,
} from './library.js';
export {
  setLibraryDependencies,
  loadLibrary,
  saveLibrary,
  saveToLibrary,
  loadFromLibrary,
  deleteFromLibrary,
  duplicateInLibrary,
  renameInLibrary,
  renderLibraryPanel,
  startLibraryRename,
  initLibraryPanel,
} from './library-panel.js';
export { updateWindowTitle } from './window-title.js';
export { setProjectFileDependencies } from './project-dependencies.js';
export { exportJSON, importJSON } from './project-file.js';
export { resetConfig, clearSavedData, newProject } from './project-reset.js';
