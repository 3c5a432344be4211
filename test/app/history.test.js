import test from 'node:test';
import assert from 'node:assert/strict';
import { createHistory, keepFillIns, pushHistory, undo, redo, HISTORY_LIMIT } from '../../web/app/history.js';

// A tiny document holder wired like the page: restoring replaces the document and rebuilds,
// and the rebuild offers a snapshot, which the restoring flag must swallow.
function session() {
  const history = createHistory();
  const doc = { config: { n: 0 } };
  const rebuild = () => pushHistory(history, doc.config);
  const restore = (text) => {
    doc.config = JSON.parse(text);
    rebuild();
  };
  const edit = (n) => {
    doc.config = { n };
    rebuild();
  };
  rebuild();
  return { history, doc, edit, undo: () => undo(history, restore), redo: () => redo(history, restore) };
}

test('undo right after start does nothing; after one edit undo and redo swap the documents', () => {
  const s = session();
  s.undo();
  assert.deepEqual(s.doc.config, { n: 0 });
  s.edit(1);
  s.undo();
  assert.deepEqual(s.doc.config, { n: 0 });
  assert.deepEqual([s.history.undoList, s.history.redoList], [['{"n":0}'], ['{"n":1}']]);
  s.redo();
  assert.deepEqual(s.doc.config, { n: 1 });
  assert.deepEqual([s.history.undoList, s.history.redoList], [['{"n":0}', '{"n":1}'], []]);
});

test('an unchanged document is not recorded twice and keeps the redo list', () => {
  const s = session();
  s.edit(1);
  s.edit(2);
  s.undo();
  s.edit(1); // same text as the newest snapshot
  assert.equal(s.history.undoList.length, 2);
  assert.deepEqual(s.history.redoList, ['{"n":2}']);
});

test('after 60 distinct edits the last 50 documents are kept and 49 undos reach the oldest', () => {
  const s = session();
  for (let n = 1; n <= 60; n += 1) s.edit(n);
  assert.equal(s.history.undoList.length, HISTORY_LIMIT);
  assert.equal(s.history.undoList[0], '{"n":11}');
  for (let i = 0; i < 49; i += 1) s.undo();
  assert.deepEqual(s.doc.config, { n: 11 });
  s.undo();
  assert.deepEqual(s.doc.config, { n: 11 });
  assert.equal(s.history.undoList.length + s.history.redoList.length, HISTORY_LIMIT);
});

test('a new edit after an undo empties the redo list', () => {
  const s = session();
  s.edit(1);
  s.undo();
  s.edit(5);
  s.redo();
  assert.deepEqual(s.doc.config, { n: 5 });
  assert.deepEqual(s.history.redoList, []);
});

test('a restore that throws still turns the restoring flag off', () => {
  const s = session();
  s.edit(1);
  assert.throws(() =>
    undo(s.history, () => {
      throw new Error('assembly exploded');
    }),
  );
  assert.equal(s.history.restoring, false);
  s.edit(2);
  assert.equal(s.history.undoList.at(-1), '{"n":2}', 'edits after the failure are recorded again');
});

// A folder's build writes the missing fields of the shown layer, as the page's refresh does.
const fillIn = (s) => keepFillIns(s.history, s.doc.config, () => (s.doc.config.filled = true));

test('fill-ins written at the newest snapshot leave it as recorded; an edit not yet recorded keeps them out', () => {
  const cases = [
    // what happened before the build, the lists after a rebuild of the filled-in document
    ['nothing', [['{"n":0}', '{"n":1}'], ['{"n":2}']]],
    ['an edit', [['{"n":0}', '{"n":1}', '{"n":7,"filled":true}'], []]],
  ];
  for (const [before, lists] of cases) {
    const s = session();
    s.edit(1);
    s.edit(2);
    s.undo();
    if (before === 'an edit') s.doc.config.n = 7;
    fillIn(s);
    pushHistory(s.history, s.doc.config);
    assert.deepEqual([s.history.undoList, s.history.redoList], lists, before);
  }
});

// The page's refresh after a load and after a restore fills the shown folder in.
function loadingSession() {
  const s = session();
  const load = (config) => {
    s.doc.config = structuredClone(config);
    pushHistory(s.history, s.doc.config);
    fillIn(s);
  };
  const undoShown = () => (s.undo(), fillIn(s));
  const redoShown = () => (s.redo(), fillIn(s));
  return { ...s, load, undoShown, redoShown };
}

test('loading the document already shown, once filled in, records no step and keeps the redo', () => {
  const s = loadingSession();
  s.load({ n: 1 });
  s.undoShown();
  s.redoShown();
  s.load({ n: 1 });
  assert.deepEqual([s.history.undoList, s.history.redoList], [['{"n":0}', '{"n":1}'], []], 'after undo and redo');
  s.edit(2);
  s.undoShown();
  s.load({ n: 1 });
  assert.deepEqual([s.history.undoList, s.history.redoList], [['{"n":0}', '{"n":1}'], ['{"n":2}']], 'a redo waits');
  s.load({ n: 1, filled: true });
  assert.deepEqual(s.history.redoList, ['{"n":2}'], 'the filled-in text is the same document');
  s.redo();
  assert.deepEqual(s.doc.config, { n: 2 });
});

test('a form of an older snapshot is a step again once another snapshot is the newest', () => {
  const s = loadingSession();
  s.load({ n: 1 });
  s.edit(2);
  s.load({ n: 1, filled: true });
  assert.deepEqual(s.history.undoList, ['{"n":0}', '{"n":1}', '{"n":2}', '{"n":1,"filled":true}']);
});

// A restore normalises the snapshot: a document without circles gets one, as the page's does.
function normalisingSession() {
  const history = createHistory();
  const doc = { config: { circles: ['start'] } };
  const rebuild = () => pushHistory(history, doc.config);
  const restore = (text, restored) => {
    const config = JSON.parse(text);
    if (config.circles.length === 0) config.circles.push('default');
    doc.config = config;
    restored(config);
    rebuild();
  };
  const edit = (circles) => {
    doc.config = { circles };
    rebuild();
  };
  rebuild();
  return { history, doc, edit, rebuild, undo: () => undo(history, restore), redo: () => redo(history, restore) };
}

test('the circle a restore adds is no step: the snapshot stays as recorded and the redo waits', () => {
  const s = normalisingSession();
  s.edit([]);
  s.edit(['added']);
  s.undo();
  assert.deepEqual(s.doc.config, { circles: ['default'] });
  s.rebuild();
  assert.deepEqual([s.history.undoList, s.history.redoList], [['{"circles":["start"]}', '{"circles":[]}'], ['{"circles":["added"]}']]);
  s.redo();
  assert.deepEqual(s.doc.config, { circles: ['added'] });
  s.undo();
  s.undo();
  s.redo();
  s.rebuild();
  assert.deepEqual(s.history.redoList, ['{"circles":["added"]}'], 'redo to it, then a rebuild');
});

test('after a restore that added a circle, a real edit is a step and empties the redo', () => {
  for (const circles of [['default', 'more'], ['other']]) {
    const s = normalisingSession();
    s.edit([]);
    s.edit(['added']);
    s.undo();
    s.edit(circles);
    assert.deepEqual([s.history.undoList.length, s.history.redoList], [3, []], circles.join());
  }
});

test('forms belong to their snapshot, and lists emptied from outside take them along', () => {
  const s = loadingSession();
  s.load({ n: 1 });
  s.history.undoList.length = 0;
  s.history.redoList.length = 0;
  s.edit(5);
  s.load({ n: 1, filled: true });
  assert.deepEqual(s.history.undoList, ['{"n":5}', '{"n":1,"filled":true}']);
});

// The newest snapshot recorded with the folder's fill-ins in it, by an edit and its reverse.
function filledInAtNewest() {
  const s = loadingSession();
  fillIn(s);
  s.edit(1);
  s.doc.config = { n: 0, filled: true };
  pushHistory(s.history, s.doc.config);
  return s;
}

test('a load that the folder fills in to the document shown is no step, and the redo it emptied comes back', () => {
  const s = filledInAtNewest();
  s.load({ n: 0 });
  const lists = [['{"n":0}', '{"n":1}', '{"n":0,"filled":true}'], []];
  assert.deepEqual([s.history.undoList, s.history.redoList], lists, 'no step');
  s.edit(2);
  s.undoShown();
  s.load({ n: 0 });
  assert.deepEqual([s.history.undoList, s.history.redoList], [lists[0], ['{"n":2}']], 'the redo waits');
  s.load({ n: 0 });
  assert.deepEqual(s.history.redoList, ['{"n":2}'], 'and again');
  s.redo();
  assert.deepEqual(s.doc.config, { n: 2 });
});

test('a load stays a step when its filled-in document differs, or when an undo came before the fill-in', () => {
  const differs = filledInAtNewest();
  differs.load({ n: 3 });
  assert.deepEqual(differs.history.undoList.at(-1), '{"n":3}');
  const undone = filledInAtNewest();
  undone.doc.config = { n: 0 };
  pushHistory(undone.history, undone.doc.config);
  undone.undo();
  undone.redo();
  fillIn(undone);
  assert.deepEqual([undone.history.undoList.length, undone.history.redoList], [4, []]);
});

test('a load that comes back to the shown document keeps the oldest step it pushed out', () => {
  const s = filledInAtNewest();
  for (let n = 10; s.history.undoList.length < HISTORY_LIMIT - 1; n += 1) s.edit(n);
  s.doc.config = { n: 0, filled: true };
  pushHistory(s.history, s.doc.config);
  const kept = [...s.history.undoList];
  assert.equal(kept.length, HISTORY_LIMIT);
  s.load({ n: 0 });
  assert.deepEqual(s.history.undoList, kept);
});

// Each form is a whole text of the document, so on a heavy document they must not pile up
// beside every snapshot: only the snapshots a load or a restore compares with keep theirs.
test('forms are kept for the newest two snapshots only, however long the walk', () => {
  const s = loadingSession();
  for (let n = 1; n < HISTORY_LIMIT; n += 1) s.edit(n);
  for (let i = 0; i < HISTORY_LIMIT - 1; i += 1) s.undoShown();
  for (let i = 0; i < 20; i += 1) s.redoShown();
  const kept = [...s.history.undoForms, ...s.history.redoForms].filter((forms) => forms?.length > 0);
  assert.ok(kept.length <= 2, `${kept.length} snapshots keep forms`);
  // What the kept forms are for still holds: the shown document, loaded again, is no step.
  s.load({ n: 20, filled: true });
  s.load({ n: 20 });
  assert.deepEqual([s.history.undoList.length, s.history.redoList.length], [21, 29]);
  s.undoShown();
  s.load({ n: 19 });
  assert.deepEqual([s.history.undoList.length, s.history.redoList.length], [20, 30]);
});
