import test from 'node:test';
import assert from 'node:assert/strict';
import { nextAutosaveNotice } from '../../web/export/autosave-notice.js';

// The notice each outcome in a row shows, from a start with nothing told; outcomes are [kept, cause].
function noticesOf(outcomes) {
  let failing = false;
  return outcomes.map(([kept, cause]) => {
    const next = nextAutosaveNotice(failing, kept, cause);
    failing = next.failing;
    return next.show;
  });
}

test('the user is told once when autosaving starts failing and once when it works again', () => {
  // Autosave outcomes in a row, and the notice each of them shows.
  const outcomes = [true, false, false, false, true, true, false, true];
  const shown = [null, 'failed', null, null, 'restored', null, 'failed', 'restored'];
  assert.deepEqual(noticesOf(outcomes.map((kept) => [kept])), shown);
});

test('a document that cannot be written is told apart from a storage that refuses it', () => {
  // Outcomes in a row as [kept, cause], and the notice each of them shows.
  const outcomes = [
    [false, 'document'],
    [false, 'document'],
    [false, 'storage'],
    [false, 'storage'],
    [false, 'document'],
    [true],
    [false, 'storage'],
  ];
  const shown = ['unwritable', null, 'failed', null, 'unwritable', 'restored', 'failed'];
  assert.deepEqual(noticesOf(outcomes), shown);
});

test('where there is no storage at all nothing is told, whatever was told before', () => {
  const outcomes = [
    [false, 'absent'],
    [false, 'absent'],
    [false, 'storage'],
    [false, 'absent'],
    [true],
  ];
  const shown = [null, null, 'failed', null, 'restored'];
  assert.deepEqual(noticesOf(outcomes), shown);
});
