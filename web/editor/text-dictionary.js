import { JA_TEXTS } from './texts-ja.js';
import { EN_TEXTS } from './texts-en.js';

// The read-only dictionary: one table per interface language, both with the same keys.
export function createTextDictionary() {
  return Object.freeze({
    ja: Object.freeze({ ...JA_TEXTS }),
    en: Object.freeze({ ...EN_TEXTS }),
  });
}

function nonEmptyText(table, key) {
  // Own keys only: inherited names such as "constructor" or "toString" are no texts.
  if (!table || !Object.hasOwn(table, key)) return undefined;
  const text = table[key];
  return typeof text === 'string' && text !== '' ? text : undefined;
}

// The text of `key` in `language` (English for any language without a table),
// else the English text, else the key itself.
export function lookupText(dictionary, language, key) {
  const tableName =
    typeof language === 'string' && Object.hasOwn(dictionary, language) ? language : 'en';
  return nonEmptyText(dictionary[tableName], key) ?? nonEmptyText(dictionary.en, key) ?? key;
}
