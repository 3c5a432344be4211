// The project file: the document alone, as JSON indented by two spaces.
import { normalizeConfigArcanixs } from '../model/index.js';
import { requireProjectDependencies } from './project-dependencies.js';
import { documentNameForFiles } from './file-names.js';

export const JSON_FILTERS = [{ name: 'JSON', extensions: ['json'] }];

export function projectFileName(config) {
  return `arcanix_${documentNameForFiles(config)}.json`;
}

export function serializeProject(config) {
  return JSON.stringify(config, null, 2);
}

// Serialises the document as it is now; the save itself runs on, and the promise is only
// there for callers that want to know when it is over.
export function exportJSON() {
  const { state, saveFile } = requireProjectDependencies();
  const text = serializeProject(state.config);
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
