import { flattenLayers } from '../model/index.js';

// Drops a selection whose layer is no longer anywhere in the document.
export function clearStaleSelection(state) {
  const id = state._selectedLayerId;
  if (id === null || id === undefined || id === '') return;
  if (!flattenLayers(state.config?.layers).some((layer) => layer && layer.id === id)) {
    state._selectedLayerId = null;
  }
}
