// Operations on arrays of layer records (a document's `layers` or a layer's
// `children`). Entries that are not records are skipped, never dereferenced. Every walk
// keeps its own stack: a file can nest layers deeper than the call stack reaches.

import { currentConfig } from './dependencies.js';
import { deepCopy, isRecord, isUsableId } from './util.js';

function hasId(record, id) {
  return isRecord(record) && isUsableId(id) && record.id === id;
}

// The layer operations take a target: an id (the first match in their search order) or the
// record itself, which picks one among records that share an id.
function isTarget(record, target) {
  return isRecord(target) ? record === target : hasId(record, target);
}

// Depth-first pre-order over the records: yields {record, array, index, depth} (depth 0 for
// the given array), each record before its children.
export function* walkLayers(layers) {
  if (!Array.isArray(layers)) return;
  const stack = [{ array: layers, index: 0 }];
  while (stack.length > 0) {
    const top = stack[stack.length - 1];
    if (top.index >= top.array.length) {
      stack.pop();
      continue;
    }
    const index = top.index;
    top.index += 1;
    const record = top.array[index];
    if (!isRecord(record)) continue;
    yield { record, array: top.array, index, depth: stack.length - 1 };
    if (Array.isArray(record.children) && record.children.length > 0) {
      stack.push({ array: record.children, index: 0 });
    }
  }
}

// Depth-first, each record before its children; records are shared.
export function flattenLayers(layers) {
  const result = [];
  for (const { record } of walkLayers(layers)) result.push(record);
  return result;
}

// Each array once, before the arrays of its records' children, those in order.
function* walkArrays(layers) {
  if (!Array.isArray(layers)) return;
  const stack = [layers];
  while (stack.length > 0) {
    const array = stack.pop();
    yield array;
    for (let i = array.length - 1; i >= 0; i -= 1) {
      const record = array[i];
      if (isRecord(record) && Array.isArray(record.children)) stack.push(record.children);
    }
  }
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
  for (const { record } of walkLayers(layer.children)) {
    if (record.id === id) return true;
  }
  return false;
}

// Both moves look at the first match in this array, then at each record's
// children in turn; a layer never leaves its sibling array.
function moveLayer(layers, id, offset) {
  for (const array of walkArrays(layers)) {
    const index = array.findIndex((record) => isTarget(record, id));
    const target = index + offset;
    if (index >= 0 && target >= 0 && target < array.length) {
      [array[index], array[target]] = [array[target], array[index]];
      return true;
    }
  }
  return false;
}

export function moveLayerUp(layers, id) {
  return moveLayer(layers, id, -1);
}

export function moveLayerDown(layers, id) {
  return moveLayer(layers, id, 1);
}

export function suffixLayerIds(layer, suffix) {
  if (!isRecord(layer)) return;
  for (const { record } of walkLayers([layer])) {
    if (isUsableId(record.id)) record.id = `${record.id}${suffix}`;
  }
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
  for (const array of walkArrays(layers)) {
    const index = array.findIndex((record) => isTarget(record, id));
    if (index >= 0) {
      const copy = deepCopy(array[index]);
      suffixLayerIds(copy, suffixFor(array[index]));
      array.splice(index + 1, 0, copy);
      return true;
    }
  }
  return false;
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
  for (const { record, array, index } of walkLayers(layers)) {
    if (!isTarget(record, id)) continue;
    const nextSelectedLayerId = layerSubtreeContains(record, selectedLayerId)
      ? null
      : selectedLayerId;
    array.splice(index, 1);
    return { removed: true, nextSelectedLayerId };
  }
  return { removed: false, nextSelectedLayerId: selectedLayerId };
}

// The selected record: the one the user picked when it is still in the tree under the
// selected id, else the first record with that id; null without a usable id.
export function findSelectedLayer(layers, id, picked) {
  if (!isUsableId(id)) return null;
  let first = null;
  for (const { record } of walkLayers(layers)) {
    if (record.id !== id) continue;
    if (record === picked) return record;
    first ??= record;
  }
  return first;
}

// The array that directly holds that very record, or null.
export function findHoldingArray(layers, target) {
  for (const { record, array } of walkLayers(layers)) {
    if (record === target) return array;
  }
  return null;
}
