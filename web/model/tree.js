// Operations on arrays of layer records (a document's `layers` or a layer's
// `children`). Entries that are not records are skipped, never dereferenced.

import { currentConfig } from './dependencies.js';
import { deepCopy, isRecord, isUsableId } from './util.js';

function hasId(record, id) {
  return isRecord(record) && isUsableId(id) && record.id === id;
}

// Depth-first, each record before its children; records are shared.
export function flattenLayers(layers) {
  const result = [];
  if (!Array.isArray(layers)) return result;
  for (const record of layers) {
    if (!isRecord(record)) continue;
    result.push(record);
    if (Array.isArray(record.children) && record.children.length > 0) {
      for (const child of flattenLayers(record.children)) result.push(child);
    }
  }
  return result;
}

export function collectLayerIds(layers) {
  const ids = new Set();
  for (const record of flattenLayers(layers)) {
    if (isUsableId(record.id)) ids.add(record.id);
  }
  return ids;
}

export function layerSubtreeContains(layer, id) {
  if (!isRecord(layer) || !isUsableId(id)) return false;
  if (layer.id === id) return true;
  if (!Array.isArray(layer.children)) return false;
  return layer.children.some((child) => layerSubtreeContains(child, id));
}

// Both moves look at the first match in this array, then at each record's
// children in turn; a layer never leaves its sibling array.
function moveLayer(layers, id, offset) {
  if (!Array.isArray(layers)) return false;
  const index = layers.findIndex((record) => hasId(record, id));
  const target = index + offset;
  if (index >= 0 && target >= 0 && target < layers.length) {
    [layers[index], layers[target]] = [layers[target], layers[index]];
    return true;
  }
  return layers.some((record) => isRecord(record) && moveLayer(record.children, id, offset));
}

export function moveLayerUp(layers, id) {
  return moveLayer(layers, id, -1);
}

export function moveLayerDown(layers, id) {
  return moveLayer(layers, id, 1);
}

export function suffixLayerIds(layer, suffix) {
  if (!isRecord(layer)) return;
  if (isUsableId(layer.id)) layer.id = `${layer.id}${suffix}`;
  if (!Array.isArray(layer.children)) return;
  for (const child of layer.children) suffixLayerIds(child, suffix);
}

const SUFFIX_SPACE = 36 ** 4;

function copySuffixAt(ms) {
  return `_copy_${ms.toString(36).slice(-4)}`;
}

// "_copy_" and the last four base-36 digits of the time in milliseconds; when
// that would repeat an id already in use (two copies in one millisecond), the
// next free value of the four digits is taken.
export function freeCopySuffix(sourceLayers, usedIds, now = Date.now()) {
  const sourceIds = [...collectLayerIds(sourceLayers)];
  for (let step = 0; step < SUFFIX_SPACE; step += 1) {
    const suffix = copySuffixAt(now + step);
    if (!sourceIds.some((id) => usedIds.has(`${id}${suffix}`))) return suffix;
  }
  return copySuffixAt(now);
}

function findAndDuplicate(layers, id, suffixFor) {
  if (!Array.isArray(layers)) return false;
  const index = layers.findIndex((record) => hasId(record, id));
  if (index >= 0) {
    const copy = deepCopy(layers[index]);
    suffixLayerIds(copy, suffixFor(layers[index]));
    layers.splice(index + 1, 0, copy);
    return true;
  }
  return layers.some(
    (record) => isRecord(record) && findAndDuplicate(record.children, id, suffixFor),
  );
}

export function duplicateLayerInArray(layers, id, suffix) {
  if (suffix !== undefined) return findAndDuplicate(layers, id, () => suffix);
  const now = Date.now();
  return findAndDuplicate(layers, id, (source) => {
    const used = collectLayerIds(layers);
    for (const known of collectLayerIds(currentConfig()?.layers)) used.add(known);
    return freeCopySuffix([source], used, now);
  });
}

// Depth-first pre-order: each record, then its subtree, then the next sibling.
export function removeLayerById(layers, id, selectedLayerId) {
  const notFound = { removed: false, nextSelectedLayerId: selectedLayerId };
  if (!Array.isArray(layers)) return notFound;
  for (let index = 0; index < layers.length; index += 1) {
    const record = layers[index];
    if (!isRecord(record)) continue;
    if (hasId(record, id)) {
      const nextSelectedLayerId = layerSubtreeContains(record, selectedLayerId)
        ? null
        : selectedLayerId;
      layers.splice(index, 1);
      return { removed: true, nextSelectedLayerId };
    }
    if (Array.isArray(record.children)) {
      const result = removeLayerById(record.children, id, selectedLayerId);
      if (result.removed) return result;
    }
  }
  return notFound;
}
