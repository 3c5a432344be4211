import test from 'node:test';
import assert from 'node:assert/strict';
import {
  readLanguage,
  writeLanguage,
  readFlag,
  writeFlag,
  writeJson,
  storeJson,
  readJson,
  removeStoredItem,
  getPageStorage,
} from '../../web/export/index.js';
import { chainDepth, nestedChain } from '../support/nested-chain.js';

function memoryStorage(initial = {}) {
  const items = new Map(Object.entries(initial));
  return {
    items,
    getItem: (k) => (items.has(k) ? items.get(k) : null),
    setItem: (k, v) => items.set(k, String(v)),
    removeItem: (k) => items.delete(k),
  };
}

const throwingStorage = {
  getItem() {
    throw new Error('SecurityError');
  },
  setItem() {
    throw new Error('QuotaExceededError');
  },
  removeItem() {
    throw new Error('SecurityError');
  },
};

test('readLanguage accepts only "ja" and "en" and otherwise answers the fallback', () => {
  const cases = [
    [{ k: 'en' }, undefined, 'en'],
    [{ k: 'ja' }, 'en', 'ja'],
    [{ k: 'fr' }, undefined, 'ja'],
    [{ k: 'EN' }, 'en', 'en'],
    [{ k: '' }, undefined, 'ja'],
    [{}, undefined, 'ja'],
    [{}, 'en', 'en'],
  ];
  for (const [initial, fallback, expected] of cases) {
    assert.equal(readLanguage(memoryStorage(initial), 'k', fallback), expected, JSON.stringify(initial));
  }
});

test('writeLanguage stores only the two languages', () => {
  const storage = memoryStorage();
  writeLanguage(storage, 'k', 'en');
  assert.equal(storage.items.get('k'), 'en');
  for (const other of ['fr', '', null, undefined, 1]) writeLanguage(storage, 'k', other);
  assert.equal(storage.items.get('k'), 'en');
});

test('readFlag is on only for the stored text "1"', () => {
  const cases = [
    ['1', true],
    ['0', false],
    ['true', false],
    ['', false],
    [undefined, false],
  ];
  for (const [stored, expected] of cases) {
    const storage = memoryStorage(stored === undefined ? {} : { k: stored });
    assert.equal(readFlag(storage, 'k'), expected, String(stored));
  }
});

test('writeFlag stores "1" for a true value and "0" for anything else', () => {
  const storage = memoryStorage();
  for (const [value, text] of [
    [true, '1'],
    [false, '0'],
    [1, '1'],
    [null, '0'],
  ]) {
    writeFlag(storage, 'k', value);
    assert.equal(storage.items.get('k'), text);
  }
});

test('writeJson and readJson round-trip a record as compact JSON text', () => {
  const storage = memoryStorage();
  writeJson(storage, 'k', { name: 'A', layers: [{ id: 'x' }] });
  assert.equal(storage.items.get('k'), '{"name":"A","layers":[{"id":"x"}]}');
  assert.deepEqual(readJson(storage, 'k'), { name: 'A', layers: [{ id: 'x' }] });
});

test('readJson answers null for nothing, an empty text or broken JSON', () => {
  for (const initial of [{}, { k: '' }, { k: '{"a":' }, { k: 'null' }]) {
    assert.equal(readJson(memoryStorage(initial), 'k'), null, JSON.stringify(initial));
  }
});

test('writeJson drops a value that cannot be serialised and keeps the old text', () => {
  const storage = memoryStorage({ k: '"old"' });
  const cyclic = {};
  cyclic.self = cyclic;
  writeJson(storage, 'k', cyclic);
  writeJson(storage, 'k', 10n);
  assert.equal(storage.items.get('k'), '"old"');
});

test('every accessor tolerates a storage that throws, or none at all', () => {
  for (const storage of [throwingStorage, null, undefined]) {
    assert.equal(readLanguage(storage, 'k'), 'ja');
    assert.equal(readFlag(storage, 'k'), false);
    assert.equal(readJson(storage, 'k'), null);
    assert.doesNotThrow(() => writeLanguage(storage, 'k', 'en'));
    assert.doesNotThrow(() => writeFlag(storage, 'k', true));
    assert.doesNotThrow(() => writeJson(storage, 'k', { a: 1 }));
    assert.doesNotThrow(() => removeStoredItem(storage, 'k'));
  }
});

test('writeJson answers whether the value was kept', () => {
  const cyclic = {};
  cyclic.self = cyclic;
  const cases = [
    ['a working storage', memoryStorage(), { a: 1 }, true],
    ['a full or refusing storage', throwingStorage, { a: 1 }, false],
    ['no storage', null, { a: 1 }, false],
    ['a value that cannot be serialised', memoryStorage(), cyclic, false],
  ];
  for (const [label, storage, value, kept] of cases) assert.equal(writeJson(storage, 'k', value), kept, label);
});

test('storeJson tells a value without JSON text from a storage that refused the text, and both from no storage', () => {
  const cyclic = {};
  cyclic.self = cyclic;
  const cases = [
    ['a working storage', memoryStorage(), { a: 1 }, { kept: true }],
    ['a full or refusing storage', throwingStorage, { a: 1 }, { kept: false, cause: 'storage' }],
    ['no storage', null, { a: 1 }, { kept: false, cause: 'absent' }],
    ['no storage for a cycle either', undefined, cyclic, { kept: false, cause: 'absent' }],
    ['a cycle', memoryStorage(), cyclic, { kept: false, cause: 'document' }],
    ['a BigInt', memoryStorage(), { n: 10n }, { kept: false, cause: 'document' }],
    ['nothing to write', memoryStorage(), undefined, { kept: false, cause: 'document' }],
  ];
  for (const [label, storage, value, expected] of cases) {
    const { kept, cause } = storeJson(storage, 'k', value);
    assert.deepEqual(cause === undefined ? { kept } : { kept, cause }, expected, label);
  }
});

test('a document nested far deeper than the engine\'s JSON.stringify reaches is kept whole', () => {
  const storage = memoryStorage();
  assert.equal(writeJson(storage, 'k', { layers: [nestedChain(60000)] }), true);
  assert.equal(chainDepth(readJson(storage, 'k').layers[0]), 60000);
});

test('removeStoredItem removes the key', () => {
  const storage = memoryStorage({ k: 'v', other: 'w' });
  removeStoredItem(storage, 'k');
  assert.deepEqual([...storage.items.keys()], ['other']);
});

test('getPageStorage answers null when reading localStorage throws', () => {
  const descriptor = Object.getOwnPropertyDescriptor(globalThis, 'localStorage');
  Object.defineProperty(globalThis, 'localStorage', {
    configurable: true,
    get() {
      throw new Error('SecurityError');
    },
  });
  try {
    assert.equal(getPageStorage(), null);
  } finally {
    if (descriptor) Object.defineProperty(globalThis, 'localStorage', descriptor);
    else delete globalThis.localStorage;
  }
});
