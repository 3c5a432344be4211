// Starting over: a new blank document (New) and clearing the saved data.
import { createBlankConfig, normalizeConfigArcanixs } from '../model/index.js';
import { resolveConfirm } from './file-bridge.js';
import { AUTOSAVE_STORAGE_KEY, getPageStorage, removeStoredItem } from './storage.js';
import { requireProjectDependencies } from './project-dependencies.js';

// The blank document of the current language becomes the document.
export function resetConfig() {
  const { state } = requireProjectDependencies();
  state.config = normalizeConfigArcanixs(createBlankConfig(state.language));
}

// Asks nothing; the undo history is kept, so undo brings the previous document back.
export function clearSavedData() {
  const deps = requireProjectDependencies();
  removeStoredItem(getPageStorage(), AUTOSAVE_STORAGE_KEY);
  resetConfig();
  deps.state._activeLibraryId = null;
  deps.rebuild();
  deps.updateLayersGUI();
  deps.renderLibraryPanel?.();
  // No entry is active any more, so the title must not keep naming one.
  deps.updateWindowTitle?.(null);
}

export async function newProject() {
  const deps = requireProjectDependencies();
  const accepted = await resolveConfirm(globalThis.confirm(deps.t('newProjectConfirm')));
  if (!accepted) return;
  resetConfig();
  deps.state._activeLibraryId = null;
  deps.rebuild();
  deps.updateLayersGUI();
  deps.saveToLibrary?.();
}
