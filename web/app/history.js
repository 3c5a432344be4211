// The undo history: JSON texts of the document, oldest first. Undo and redo only move texts
// between the two lists, so together they never hold more than HISTORY_LIMIT.
//
// A snapshot also has its forms: the texts the document took while it stood at that snapshot
// without an edit, as normalised on restore and as a folder filled it in. A document that comes
// back as the snapshot or as one of its forms is no new step, so loading the document already
// shown, or a rebuild after a restore, keeps the redo list.
import { toJsonText } from '../model/index.js';

export const HISTORY_LIMIT = 50;

// Each form is a whole text of the document: a few per snapshot are enough for the road back
// (the text restored, the one normalised, the latest filled in).
const FORMS_PER_SNAPSHOT = 4;

export function createHistory() {
  return { undoList: [], redoList: [], restoring: false, forms: new Map() };
}

// Null for a document too large to be written as text, which has no snapshot either.
function snapshotText(config) {
  try {
    return toJsonText(config);
  } catch {
    return null;
  }
}

function newestSnapshot(history) {
  return history.undoList.length > 0 ? history.undoList[history.undoList.length - 1] : null;
}

// Whether the document whose text this is stands at the newest snapshot.
function standsAtNewest(history, text) {
  const newest = newestSnapshot(history);
  return newest !== null && (text === newest || history.forms.get(newest)?.has(text) === true);
}

function addForm(history, snapshot, text) {
  if (text === null || text === snapshot) return;
  let forms = history.forms.get(snapshot);
  if (!forms) history.forms.set(snapshot, (forms = new Set()));
  forms.delete(text);
  forms.add(text);
  if (forms.size > FORMS_PER_SNAPSHOT) forms.delete(forms.values().next().value);
}

// Forms of snapshots that left both lists would only hold their texts alive.
function forgetLostForms(history) {
  if (history.forms.size === 0) return;
  const kept = new Set([...history.undoList, ...history.redoList]);
  for (const snapshot of history.forms.keys()) {
    if (!kept.has(snapshot)) history.forms.delete(snapshot);
  }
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
  if (standsAtNewest(history, text)) return;
  const { undoList } = history;
  undoList.push(text);
  if (undoList.length > HISTORY_LIMIT) undoList.shift();
  history.redoList.length = 0;
  forgetLostForms(history);
}

// Building a layer's folder (`build`) writes the values of the layer's missing fields into the
// document, without a rebuild. They are no edit: when the document stood at its newest snapshot
// before them, it still does after them. A document with an edit not yet recorded gains nothing.
export function keepFillIns(history, config, build) {
  const before = newestSnapshot(history) === null ? null : snapshotText(config);
  build();
  if (before === null || !standsAtNewest(history, before)) return;
  addForm(history, newestSnapshot(history), snapshotText(config));
}

// `restore` is given a snapshot text and makes it the current document; it hands the document
// made from the text, before anything else reads it, to its second argument, since normalising
// may have changed it. The flag is reset even when it throws, or every later edit would go
// unrecorded.
function applySnapshot(history, text, restore) {
  history.restoring = true;
  try {
    restore(text, (config) => addForm(history, text, snapshotText(config)));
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
