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

test('fill-ins written at the newest snapshot join it; an edit not yet recorded keeps them out', () => {
  const cases = [
    // what happened before the build, the lists after it
    ['nothing', [['{"n":0}', '{"n":1,"filled":true}'], ['{"n":2}']]],
    ['an edit', [['{"n":0}', '{"n":1}'], ['{"n":2}']]],
  ];
  for (const [before, lists] of cases) {
    const s = session();
    s.edit(1);
    s.edit(2);
    s.undo();
    if (before === 'an edit') s.doc.config.n = 7;
    keepFillIns(s.history, s.doc.config, () => (s.doc.config.filled = true));
    assert.deepEqual([s.history.undoList, s.history.redoList], lists, before);
    s.doc.config.n = 1;
    pushHistory(s.history, s.doc.config);
    assert.deepEqual(s.history.redoList, before === 'nothing' ? ['{"n":2}'] : [], `${before}: a rebuild after`);
  }
});
