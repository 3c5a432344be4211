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

// The forms sit beside the lists, one slot per snapshot, and move with them. They are never kept
// in a Map or Set by their text: V8 hashes a string of more than 16,383 characters by its length
// alone, so the texts of one slider's drag would all collide.
// `lastPush` holds what the newest push took out of the lists, until the next push, undo or redo.
export function createHistory() {
  return { undoList: [], redoList: [], restoring: false, undoForms: [], redoForms: [], lastPush: null };
}

// Only the newest snapshot and the one before it (which a load's fill-ins are compared with) keep
// their forms: each is a whole text of the document, and a restore makes the forms of its own
// snapshot again, so older ones would only multiply the history's memory on a heavy document.
const SNAPSHOTS_WITH_FORMS = 2;

function dropOlderForms(history) {
  const { undoForms, redoForms } = history;
  for (let i = 0; i < undoForms.length - SNAPSHOTS_WITH_FORMS; i += 1) undoForms[i] = null;
  redoForms.fill(null);
}

// Lists changed from outside (a test that empties them) lose their forms, rather than pairing
// them with other snapshots.
function alignForms(history) {
  for (const [list, forms] of [
    [history.undoList, history.undoForms],
    [history.redoList, history.redoForms],
  ]) {
    if (forms.length === list.length) continue;
    forms.length = 0;
    for (let i = 0; i < list.length; i += 1) forms.push(null);
  }
}

// Null for a document too large to be written as text, which has no snapshot either.
function snapshotText(config) {
  try {
    return toJsonText(config);
  } catch {
    return null;
  }
}

// Whether the document whose text this is stands at the newest snapshot.
function standsAtNewest(history, text) {
  const newest = history.undoList.length - 1;
  if (newest < 0) return false;
  return text === history.undoList[newest] || history.undoForms[newest]?.includes(text) === true;
}

function addNewestForm(history, text) {
  const newest = history.undoList.length - 1;
  if (text === null || newest < 0 || standsAtNewest(history, text)) return;
  const forms = history.undoForms[newest] ?? [];
  forms.push(text);
  if (forms.length > FORMS_PER_SNAPSHOT) forms.shift();
  history.undoForms[newest] = forms;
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
  alignForms(history);
  if (standsAtNewest(history, text)) return;
  const { undoList, undoForms } = history;
  const lastPush = { text, redoList: [...history.redoList], redoForms: [...history.redoForms], oldest: null };
  undoList.push(text);
  undoForms.push(null);
  if (undoList.length > HISTORY_LIMIT) lastPush.oldest = { text: undoList.shift(), forms: undoForms.shift() };
  history.redoList.length = 0;
  history.redoForms.length = 0;
  history.lastPush = lastPush;
  dropOlderForms(history);
}

// The newest push was no step after all: its document, filled in, is the one shown before it.
function withdrawLastPush(history) {
  const { undoList, undoForms, lastPush } = history;
  undoList.pop();
  undoForms.pop();
  if (lastPush.oldest) {
    undoList.unshift(lastPush.oldest.text);
    undoForms.unshift(lastPush.oldest.forms);
  }
  history.redoList.push(...lastPush.redoList);
  history.redoForms.push(...lastPush.redoForms);
  history.lastPush = null;
  // The document as loaded comes back as this snapshot from now on.
  addNewestForm(history, lastPush.text);
}

// Whether the push that made the newest snapshot changed nothing once its document was filled
// in: the text after the fill-ins is the snapshot before it, or one of that one's forms.
function lastPushChangedNothing(history, filled) {
  const { undoList, undoForms, lastPush } = history;
  const newest = undoList.length - 1;
  if (!lastPush || newest < 1 || undoList[newest] !== lastPush.text) return false;
  return filled === undoList[newest - 1] || undoForms[newest - 1]?.includes(filled) === true;
}

// Building a layer's folder (`build`) writes the values of the layer's missing fields into the
// document, without a rebuild. They are no edit: when the document stood at its newest snapshot
// before them, it still does after them, and when they make a document just loaded the one shown
// before it, the load was no step. A document with an edit not yet recorded gains nothing.
export function keepFillIns(history, config, build) {
  alignForms(history);
  const before = history.undoList.length > 0 ? snapshotText(config) : null;
  build();
  if (before === null || !standsAtNewest(history, before)) return;
  const after = snapshotText(config);
  if (after !== null && after !== before && lastPushChangedNothing(history, after)) withdrawLastPush(history);
  addNewestForm(history, after);
}

// `restore` is given the newest snapshot's text and makes it the current document; it hands the
// document made from the text, before anything else reads it, to its second argument, since
// normalising may have changed it. The flag is reset even when it throws, or every later edit
// would go unrecorded.
function applyNewestSnapshot(history, restore) {
  history.restoring = true;
  try {
    restore(history.undoList[history.undoList.length - 1], (config) => addNewestForm(history, snapshotText(config)));
  } finally {
    history.restoring = false;
  }
}

export function undo(history, restore) {
  alignForms(history);
  history.lastPush = null;
  if (history.undoList.length < 2) return;
  history.redoList.push(history.undoList.pop());
  history.redoForms.push(history.undoForms.pop());
  dropOlderForms(history);
  applyNewestSnapshot(history, restore);
}

export function redo(history, restore) {
  alignForms(history);
  history.lastPush = null;
  if (history.redoList.length === 0) return;
  history.undoList.push(history.redoList.pop());
  history.undoForms.push(history.redoForms.pop());
  dropOlderForms(history);
  applyNewestSnapshot(history, restore);
}
