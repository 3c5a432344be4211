// The project file: the document alone, as JSON indented by two spaces, or without the indent
// where the indent would swell it (a deeply nested document).
import { jsonTextFits, normalizeConfigArcanixs, toJsonText } from '../model/index.js';
import { requireProjectDependencies } from './project-dependencies.js';
import { fileNameAround } from './file-names.js';

export const JSON_FILTERS = [{ name: 'JSON', extensions: ['json'] }];

const LOG_TAG = '[Export]';

// The indent adds two spaces a level to every line, so it grows with the square of the depth: a
// chain of 1,000 layers (62 KB) becomes 14 MB, one of 6,000 would pass 500 MB. The text stays
// indented while it is at most this long or at most this many times the compact text; only a
// deeply nested document goes past both.
export const INDENTED_TEXT_LIMIT = Object.freeze({ characters: 64 * 1024 * 1024, ratio: 16 });

export function projectFileName(config) {
  return fileNameAround(config, 'arcanix_', '.json');
}

// The file's text; throws (a RangeError or TypeError) when the document has no JSON text at all.
export function serializeProject(config) {
  const compact = toJsonText(config);
  if (typeof compact !== 'string') throw new TypeError('the document has no JSON text');
  const limit = Math.max(INDENTED_TEXT_LIMIT.characters, INDENTED_TEXT_LIMIT.ratio * compact.length);
  if (!jsonTextFits(config, 2, limit)) return compact;
  try {
    return toJsonText(config, 2);
  } catch (error) {
    // Within the limit and still too long for a string: the compact text says the same.
    if (error instanceof RangeError) return compact;
    throw error;
  }
}

// Serialises the document as it is now; the save itself runs on, and the promise is only
// there for callers that want to know when it is over. A document without JSON text is told,
// never thrown.
export function exportJSON() {
  const { state, saveFile, t } = requireProjectDependencies();
  let text;
  try {
    text = serializeProject(state.config);
  } catch (error) {
    console.error(LOG_TAG, 'project file not written:', error);
    globalThis.alert(t('projectExportFailed'));
    return Promise.resolve();
  }
  return saveFile(text, projectFileName(state.config), JSON_FILTERS);
}

const BYTE_ORDER_MARK = '\uFEFF';

// Parsing is kept apart from applying so that a bad file never touches the document. The
// native read hands over a file's text as stored, byte order mark included (a browser's file
// reader drops it), so one leading mark is skipped on every road.
export function parseProjectText(text) {
  const json = text.startsWith(BYTE_ORDER_MARK) ? text.slice(1) : text;
  try {
    return { ok: true, value: JSON.parse(json) };
  } catch (error) {
    return { ok: false, error };
  }
}

export async function importJSON() {
  const deps = requireProjectDependencies();
  const text = await deps.openTextFile(JSON_FILTERS);
  if (typeof text !== 'string' || text === '') return;

  const parsed = parseProjectText(text);
  if (!parsed.ok) {
    console.error('[Import] JSON parse error:', parsed.error);
    globalThis.alert(deps.t('invalidJson'));
    return;
  }

  try {
    // Read the state only now: the user may have edited while the chooser was open.
    deps.state.config = normalizeConfigArcanixs(parsed.value);
    deps.rebuild();
    deps.updateLayersGUI();
  } catch (error) {
    console.error('[Import] config apply error:', error);
    const detail = error && typeof error.message === 'string' && error.message ? `\n${error.message}` : '';
    globalThis.alert(`${deps.t('invalidConfig')}${detail}`.trim());
  }
}
