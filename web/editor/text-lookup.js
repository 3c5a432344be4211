import { createTextDictionary, lookupText } from './text-dictionary.js';
import { setPhraseText } from './phrase-breaks.js';

// Record handed over once at start-up, read at every call:
//   state               the application state; its `language` steers every lookup
//   dictionary          the page's one text dictionary (an own instance is made when absent)
//   renderLibraryPanel  redraws the library panel; absent while the page has no library
//   updateNoticeText    puts a shown notice's text in the current language; may be absent
let textDependencies = null;
let ownDictionary = null;

export function setTextDependencies(record) {
  textDependencies = record;
}

function currentDictionary() {
  if (textDependencies?.dictionary) return textDependencies.dictionary;
  ownDictionary ??= createTextDictionary();
  return ownDictionary;
}

// Looked up at every call, so a text follows the language current at that moment.
// Before the state is handed over there is no language, which reads as English.
export function t(key) {
  return lookupText(currentDictionary(), textDependencies?.state?.language, key);
}

// Puts the language-dependent texts of the static page in place, and those of the notices.
export function updateOverlayText() {
  const doc = globalThis.document;
  const title = doc.getElementById('overlay-title');
  if (title) title.textContent = t('overlayTitle');
  const desc = doc.getElementById('overlay-desc');
  // Marked where it may break, as the panels' texts are: the overlay is narrow at the first size.
  if (desc) setPhraseText(desc, t('overlayDesc'));
  doc.title = t('appTitle');
  textDependencies?.renderLibraryPanel?.();
  textDependencies?.updateNoticeText?.();
}
