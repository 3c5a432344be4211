// The stored settings and the autosave, over the page's local storage. The storage is looked up
// at each call (never cached) and may be passed in explicitly.
import { normalizeConfigArcanixs } from '../model/index.js';
import {
  AUTOSAVE_STORAGE_KEY,
  DEVELOPER_MODE_STORAGE_KEY,
  LANGUAGE_STORAGE_KEY,
  getPageStorage,
  readFlag,
  readJson,
  readLanguage,
  storeJson,
  writeFlag,
  writeLanguage,
} from './storage.js';

export function loadLanguageFromStorage(storage = getPageStorage()) {
  return readLanguage(storage, LANGUAGE_STORAGE_KEY, 'ja');
}

export function saveLanguageToStorage(language, storage = getPageStorage()) {
  writeLanguage(storage, LANGUAGE_STORAGE_KEY, language);
}

export function loadDeveloperModeFromStorage(storage = getPageStorage()) {
  return readFlag(storage, DEVELOPER_MODE_STORAGE_KEY);
}

export function saveDeveloperModeToStorage(enabled, storage = getPageStorage()) {
  writeFlag(storage, DEVELOPER_MODE_STORAGE_KEY, enabled);
}

// Writes the given document as the autosave; answers how it went, as `storeJson` does.
export function autosaveConfig(config, storage = getPageStorage()) {
  return storeJson(storage, AUTOSAVE_STORAGE_KEY, config);
}

// Writes the given document as the autosave; answers whether it was kept.
export function saveConfigToStorage(config, storage = getPageStorage()) {
  return autosaveConfig(config, storage).kept;
}

// The autosaved document, repaired, or null when none (or nothing usable) is stored.
export function loadConfigFromStorage(storage = getPageStorage()) {
  const value = readJson(storage, AUTOSAVE_STORAGE_KEY);
  if (value === null || value === false || value === 0 || value === '') return null;
  return normalizeConfigArcanixs(value);
}
