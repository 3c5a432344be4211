import test from 'node:test';
import assert from 'node:assert/strict';
import { chainDepth, nestedChain } from '../support/nested-chain.js';
import {
  createLibraryId,
  duplicateLibraryEntry,
  makeUniqueName,
  readLibraryArray,
  removeLibraryEntry,
  renameLibraryEntry,
  upsertLibraryEntry,
  writeLibraryArray,
} from '../../web/export/library.js';

const KEY = 'arcanix-library';
const NOW = '2026-01-05T09:07:00.000Z';
const LATER = '2026-02-01T10:00:00.000Z';

function memoryStorage(initial = {}) {
  const items = new Map(Object.entries(initial));
  return {
    getItem: (key) => (items.has(key) ? items.get(key) : null),
    setItem: (key, value) => items.set(key, String(value)),
    removeItem: (key) => items.delete(key),
  };
}

const throwing = {
  getItem() {
    throw new Error('denied');
  },
  setItem() {
    throw new Error('quota');
  },
};

const entry = (id, name, extra = {}) => ({
  id,
  name,
  thumbnail: `data:image/png;base64,${id}`,
  config: { name, layers: [] },
  createdAt: NOW,
  updatedAt: NOW,
  ...extra,
});

let counter = 0;
const ids = () => `new_${(counter += 1)}`;

test('reading the library keeps only objects and reads every broken store as empty', () => {
  const cases = [
    [undefined, []],
    ['', []],
    ['not json', []],
    ['{"id":"x"}', []],
    ['"text"', []],
    ['[{"id":"a"},1,null,"x",[2],{"id":"b"}]', [{ id: 'a' }, { id: 'b' }]],
  ];
  for (const [text, expected] of cases) {
    const storage = memoryStorage(text === undefined ? {} : { [KEY]: text });
    assert.deepEqual(readLibraryArray(storage, KEY), expected, String(text));
  }
  assert.deepEqual(readLibraryArray(throwing, KEY), []);
  assert.deepEqual(readLibraryArray(null, KEY), []);
});

test('writing the library stores JSON and hands a failing storage to the caller', () => {
  const storage = memoryStorage();
  writeLibraryArray(storage, KEY, [entry('a', 'A')]);
  assert.deepEqual(readLibraryArray(storage, KEY), [entry('a', 'A')]);
  assert.throws(() => writeLibraryArray(throwing, KEY, []), /quota/);
});

test('a library without JSON text throws an error marked unwritable and leaves the storage alone', () => {
  const storage = memoryStorage({ [KEY]: '[]' });
  const cyclic = { name: 'loop' };
  cyclic.layers = [cyclic];
  for (const config of [cyclic, { n: 10n }]) {
    assert.throws(() => writeLibraryArray(storage, KEY, [{ ...entry('a', 'A'), config }]), (error) => error.unwritable === true);
  }
  assert.equal(storage.getItem(KEY), '[]');
  // A storage failure is the storage's own error, not marked.
  assert.throws(() => writeLibraryArray(throwing, KEY, []), (error) => error.unwritable === undefined);
});

test('an entry holding a document nested 60,000 levels deep is written and read back whole', () => {
  const storage = memoryStorage();
  writeLibraryArray(storage, KEY, [{ ...entry('a', 'A'), config: { layers: [nestedChain(60000)] } }]);
  assert.equal(chainDepth(readLibraryArray(storage, KEY)[0].config.layers[0]), 60000);
});

test('a unique name counts up from (2) past the names in use', () => {
  const cases = [
    [[], 'A', 'A'],
    [['A'], 'A', 'A (2)'],
    [['A', 'A (2)'], 'A', 'A (3)'],
    [['A', 'A (3)'], 'A', 'A (2)'],
    [['B'], 'A', 'A'],
  ];
  for (const [names, base, expected] of cases) assert.equal(makeUniqueName(new Set(names), base), expected);
});

test('an entry id is lib_, the milliseconds and at most six base-36 characters', () => {
  assert.equal(createLibraryId(1700000000000, () => 0.5), 'lib_1700000000000_i');
  assert.equal(createLibraryId(5, () => 0), 'lib_5_');
  const id = createLibraryId();
  assert.match(id, /^lib_\d+_[0-9a-z]{0,6}$/);
  const [, ms] = id.split('_');
  assert.ok(Math.abs(Number(ms) - Date.now()) < 5000);
});

test('saving a new document puts it first under a unique name and does not touch the given library', () => {
  const library = [entry('a', 'A'), entry('b', 'A (2)')];
  const frozen = JSON.stringify(library);
  const result = upsertLibraryEntry({
    library,
    activeLibraryId: null,
    config: { name: 'A' },
    thumbnail: 'thumb',
    nowIso: NOW,
    fallbackName: 'Arcanix',
    createId: () => 'lib_1_x',
  });
  assert.equal(JSON.stringify(library), frozen);
  assert.equal(result.updatedExisting, false);
  assert.equal(result.activeLibraryId, 'lib_1_x');
  assert.equal(result.savedName, 'A (3)');
  assert.deepEqual(result.library[0], {
    id: 'lib_1_x',
    name: 'A (3)',
    thumbnail: 'thumb',
    config: { name: 'A' },
    createdAt: NOW,
    updatedAt: NOW,
  });
  assert.deepEqual(result.library.slice(1).map((e) => e.id), ['a', 'b']);
});

test('a document without a name is saved under the fallback name', () => {
  for (const config of [{ name: '' }, {}, { name: 7 }]) {
    const result = upsertLibraryEntry({
      library: [{ id: 'z', name: 3 }, entry('f', 'Arcanix')],
      activeLibraryId: undefined,
      config,
      thumbnail: '',
      nowIso: NOW,
      fallbackName: 'Arcanix',
      createId: ids,
    });
    assert.equal(result.savedName, 'Arcanix (2)');
  }
});

test('saving with an active entry overwrites it in place and keeps its name, id and creation time', () => {
  const library = [entry('a', 'A'), entry('b', 'B'), entry('c', 'C')];
  const result = upsertLibraryEntry({
    library,
    activeLibraryId: 'b',
    config: { name: 'Renamed document' },
    thumbnail: 'new thumb',
    nowIso: LATER,
    fallbackName: 'Arcanix',
    createId: () => assert.fail('no new id'),
  });
  assert.deepEqual(result.library.map((e) => e.id), ['a', 'b', 'c']);
  assert.deepEqual(result.library[1], {
    ...entry('b', 'B'),
    config: { name: 'Renamed document' },
    thumbnail: 'new thumb',
    updatedAt: LATER,
  });
  assert.deepEqual([result.activeLibraryId, result.savedName, result.updatedExisting], ['b', 'B', true]);
  assert.equal(library[1].thumbnail, 'data:image/png;base64,b');
});

test('saving with an active id that no longer exists adds a new first entry', () => {
  const result = upsertLibraryEntry({
    library: [entry('a', 'A')],
    activeLibraryId: 'gone',
    config: { name: 'N' },
    thumbnail: '',
    nowIso: NOW,
    fallbackName: 'Arcanix',
    createId: () => 'fresh',
  });
  assert.deepEqual(result.library.map((e) => e.id), ['fresh', 'a']);
  assert.equal(result.activeLibraryId, 'fresh');
  assert.equal(result.updatedExisting, false);
});

test('removing an entry drops it and any element that is not an entry', () => {
  assert.deepEqual(removeLibraryEntry([entry('a', 'A'), 5, entry('b', 'B'), null], 'a').map((e) => e.id), ['b']);
  assert.deepEqual(removeLibraryEntry('nothing', 'a'), []);
});

test('duplicating twice gives (Copy) and (Copy 2), each right after the source', () => {
  const library = [entry('a', 'A'), entry('b', 'B')];
  const once = duplicateLibraryEntry({ library, entryId: 'a', nowIso: LATER, fallbackName: 'Arcanix', createId: () => 'c1' });
  const twice = duplicateLibraryEntry({ library: once, entryId: 'a', nowIso: LATER, fallbackName: 'Arcanix', createId: () => 'c2' });
  assert.deepEqual(
    twice.map((e) => [e.id, e.name]),
    [
      ['a', 'A'],
      ['c2', 'A (Copy 2)'],
      ['c1', 'A (Copy)'],
      ['b', 'B'],
    ],
  );
  const copy = once[1];
  assert.deepEqual(copy, { ...entry('a', 'A'), id: 'c1', name: 'A (Copy)', createdAt: LATER, updatedAt: LATER });
  assert.notEqual(copy.config, library[0].config, 'the copy owns its document');
  assert.equal(library.length, 2);
});

test('duplicating a nameless entry uses the fallback name; an unknown id changes nothing', () => {
  const library = [entry('a', '  ')];
  const copied = duplicateLibraryEntry({ library, entryId: 'a', nowIso: NOW, fallbackName: 'アルカニクス', createId: ids });
  assert.equal(copied[1].name, 'アルカニクス (Copy)');
  const same = duplicateLibraryEntry({ library, entryId: 'zz', nowIso: NOW, fallbackName: 'x', createId: ids });
  assert.deepEqual(same, library);
  assert.notEqual(same, library);
});

test('renaming trims the name, keeps the place and accepts a name already in use', () => {
  const library = [entry('a', 'A'), entry('b', 'B')];
  const cases = [
    ['b', '  A  ', { updated: true, name: 'A' }],
    ['b', '', { updated: false, name: 'B' }],
    ['b', '   ', { updated: false, name: 'B' }],
    ['b', 42, { updated: false, name: 'B' }],
    ['zz', 'X', { updated: false, name: null }],
  ];
  for (const [id, newName, expected] of cases) {
    const result = renameLibraryEntry(library, id, newName, LATER);
    assert.deepEqual({ updated: result.updated, name: result.name }, expected, String(newName));
    assert.deepEqual(result.library.map((e) => e.id), ['a', 'b']);
  }
  const renamed = renameLibraryEntry(library, 'b', 'A', LATER).library[1];
  assert.deepEqual(renamed, { ...entry('b', 'B'), name: 'A', updatedAt: LATER });
  assert.equal(library[1].name, 'B');
});
