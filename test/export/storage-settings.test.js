import test from 'node:test';
import assert from 'node:assert/strict';
import {
  loadLanguageFromStorage,
  saveLanguageToStorage,
  loadDeveloperModeFromStorage,
  saveDeveloperModeToStorage,
  saveConfigToStorage,
  loadConfigFromStorage,
} from '../../web/export/settings-storage.js';
import { createBlankConfig } from '../../web/model/index.js';

function memoryStorage(initial = {}) {
  const items = new Map(Object.entries(initial));
  return {
    items,
    getItem: (k) => (items.has(k) ? items.get(k) : null),
    setItem: (k, v) => items.set(k, String(v)),
    removeItem: (k) => items.delete(k),
  };
}

const failing = () => {
  throw new Error('denied');
};
const throwingStorage = { getItem: failing, setItem: failing, removeItem: failing };

test('the language is kept under "lumivex-language" and defaults to Japanese', () => {
  const cases = [
    [{}, 'ja'],
    [{ 'lumivex-language': 'en' }, 'en'],
    [{ 'lumivex-language': 'fr' }, 'ja'],
  ];
  for (const [initial, expected] of cases) assert.equal(loadLanguageFromStorage(memoryStorage(initial)), expected);
  const storage = memoryStorage();
  saveLanguageToStorage('en', storage);
  assert.equal(storage.items.get('lumivex-language'), 'en');
  assert.equal(loadLanguageFromStorage(storage), 'en');
});

test('the developer mode is kept as "1" or "0" and only "1" reads as on', () => {
  const storage = memoryStorage();
  saveDeveloperModeToStorage(true, storage);
  assert.equal(storage.items.get('lumivex-developer-mode'), '1');
  assert.equal(loadDeveloperModeFromStorage(storage), true);
  saveDeveloperModeToStorage(false, storage);
  assert.equal(storage.items.get('lumivex-developer-mode'), '0');
  assert.equal(loadDeveloperModeFromStorage(memoryStorage({ 'lumivex-developer-mode': 'true' })), false);
});

test('the autosave round-trips the document as compact JSON and comes back normalised', () => {
  const storage = memoryStorage();
  const config = createBlankConfig('en');
  saveConfigToStorage(config, storage);
  assert.equal(storage.items.get('lumivex-autosave-nivo'), JSON.stringify(config));
  assert.deepEqual(loadConfigFromStorage(storage), JSON.parse(JSON.stringify(config)));

  // Loose top-level layers are gathered into a first circle by the repair.
  storage.items.set('lumivex-autosave-nivo', JSON.stringify({ name: 'Loose', layers: [{ id: 'r', type: 'Ring', style: 'Basic' }] }));
  const loaded = loadConfigFromStorage(storage);
  assert.equal(loaded.name, 'Loose');
  assert.equal(loaded.layers[0].type, 'Group');
  assert.equal(loaded.layers[0].style, 'Container');
});

test('no autosave is read from nothing, broken JSON or a falsy stored value', () => {
  for (const text of [undefined, '', '{"name":', 'null', 'false', '0', '""']) {
    const storage = memoryStorage(text === undefined ? {} : { 'lumivex-autosave-nivo': text });
    assert.equal(loadConfigFromStorage(storage), null, String(text));
  }
});

test('a throwing storage gives the defaults and drops every write', () => {
  assert.equal(loadLanguageFromStorage(throwingStorage), 'ja');
  assert.equal(loadDeveloperModeFromStorage(throwingStorage), false);
  assert.equal(loadConfigFromStorage(throwingStorage), null);
  assert.doesNotThrow(() => saveLanguageToStorage('en', throwingStorage));
  assert.doesNotThrow(() => saveDeveloperModeToStorage(true, throwingStorage));
  assert.doesNotThrow(() => saveConfigToStorage(createBlankConfig('ja'), throwingStorage));
});

test('writing the autosave answers whether it was kept', () => {
  assert.equal(saveConfigToStorage(createBlankConfig('ja'), memoryStorage()), true);
  assert.equal(saveConfigToStorage(createBlankConfig('ja'), throwingStorage), false);
});
