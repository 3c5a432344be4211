// The undo history: JSON texts of the document, oldest first. Undo and redo only move texts
// between the two lists, so together they never hold more than HISTORY_LIMIT.
import { toJsonText } from '../model/index.js';

export const HISTORY_LIMIT = 50;

export function createHistory() {
  return { undoList: [], redoList: [], restoring: false };
}

export function pushHistory(history, config) {
  if (history.restoring) return;
  let text;
  try {
    text = toJsonText(config);
  } catch (error) {
    // A document too large to be written as text has no snapshot; the autosave says why.
    console.warn('[History] no undo step:', error);
    return;
  }
  const { undoList } = history;
  if (undoList.length > 0 && undoList[undoList.length - 1] === text) return;
  undoList.push(text);
  if (undoList.length > HISTORY_LIMIT) undoList.shift();
  history.redoList.length = 0;
}

// Null for a document too large to be written as text, which has no snapshot either.
function snapshotText(config) {
  try {
    return toJsonText(config);
  } catch {
    return null;
  }
}

// Building a layer's folder (`build`) writes the values of the layer's missing fields into the
// document, without a rebuild. They are no edit: when the document stood at its newest snapshot
// before them, that snapshot takes them, so a later rebuild that changes nothing still records
// no step and keeps the redo list. The refresh inside undo and redo is no different.
export function keepFillIns(history, config, build) {
  const { undoList } = history;
  const newest = undoList.length - 1;
  const before = newest >= 0 ? snapshotText(config) : null;
  build();
  if (before === null || before !== undoList[newest]) return;
  const after = snapshotText(config);
  if (after !== null) undoList[newest] = after;
}

// `restore` is given a snapshot text and makes it the current document. The flag is reset
// even when it throws, or every later edit would go unrecorded.
function applySnapshot(history, text, restore) {
  history.restoring = true;
  try {
    restore(text);
  } finally {
    history.restoring = false;
  }
}

export function undo(history, restore) {
  if (history.undoList.length < 2) return;
  history.redoList.push(history.undoList.pop());
  applySnapshot(history, history.undoList[history.undoList.length - 1], restore);
}

export function redo(history, restore) {
  if (history.redoList.length === 0) return;
  const text = history.redoList.pop();
  history.undoList.push(text);
  applySnapshot(history, text, restore);
}
