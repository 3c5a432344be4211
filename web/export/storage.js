// Local-storage accessors. Storage can be missing, disabled or full, and even reading the
// `localStorage` property can throw, so every access here swallows the failure and falls back.
import { toJsonText } from '../model/index.js';

export const LANGUAGE_STORAGE_KEY = 'lumivex-language';
export const DEVELOPER_MODE_STORAGE_KEY = 'lumivex-developer-mode';
export const AUTOSAVE_STORAGE_KEY = 'lumivex-autosave-nivo';
export const LIBRARY_STORAGE_KEY = 'arcanix-library';

const LANGUAGES = ['ja', 'en'];

// The page's local storage, or null where the browser refuses it.
export function getPageStorage() {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

function getItem(storage, key) {
  try {
    return storage ? storage.getItem(key) : null;
  } catch {
    return null;
  }
}

// Whether the text was kept: a full or disabled storage keeps nothing.
function setItem(storage, key, text) {
  if (!storage) return false;
  try {
    storage.setItem(key, text);
    return true;
  } catch {
    return false;
  }
}

export function readLanguage(storage, key, fallback = 'ja') {
  const value = getItem(storage, key);
  return LANGUAGES.includes(value) ? value : fallback;
}

export function writeLanguage(storage, key, language) {
  if (LANGUAGES.includes(language)) setItem(storage, key, language);
}

export function readFlag(storage, key) {
  return getItem(storage, key) === '1';
}

export function writeFlag(storage, key, value) {
  setItem(storage, key, value ? '1' : '0');
}

// Never throws. Answers {kept: true}, or {kept: false, cause, error} with `cause` "absent" when
// there is no storage at all (missing, or disabled so that reading it throws), "document" when
// the value has no JSON text (longer than a string may be, a cycle, a BigInt) and "storage" when
// the storage refused the text (full, or kept in a folder that cannot be written): only the last
// loses what the storage would otherwise have kept.
export function storeJson(storage, key, value) {
  if (!storage) return { kept: false, cause: 'absent', error: null };
  let text;
  try {
    text = toJsonText(value);
  } catch (error) {
    return { kept: false, cause: 'document', error };
  }
  if (typeof text !== 'string') return { kept: false, cause: 'document', error: new TypeError('the value has no JSON text') };
  try {
    storage.setItem(key, text);
    return { kept: true };
  } catch (error) {
    return { kept: false, cause: 'storage', error };
  }
}

// Never throws; answers whether the value was kept, for callers that must tell the user.
export function writeJson(storage, key, value) {
  return storeJson(storage, key, value).kept;
}

export function readJson(storage, key) {
  const text = getItem(storage, key);
  if (typeof text !== 'string' || text === '') return null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

export function removeStoredItem(storage, key) {
  try {
    if (storage) storage.removeItem(key);
  } catch {
    // nothing to undo
  }
}
