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
  readJson,
  removeStoredItem,
} from './storage.js';
export {
  loadLanguageFromStorage,
  saveLanguageToStorage,
  loadDeveloperModeFromStorage,
  saveDeveloperModeToStorage,
  saveConfigToStorage,
  loadConfigFromStorage,
} from './settings-storage.js';
export { isDesktopHost, saveFile, openTextFile, dataURLtoBytes, resolveConfirm } from './file-bridge.js';
