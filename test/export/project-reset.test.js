import test from 'node:test';
import assert from 'node:assert/strict';
import { clearSavedData, newProject, resetConfig } from '../../web/export/project-reset.js';
import { createBlankConfig, normalizeConfigArcanixs } from '../../web/model/index.js';
import { installProject, memoryStorage } from './project-support.js';

const AUTOSAVE = 'lumivex-autosave-nivo';

function withStorage(initial, body) {
  const storage = memoryStorage(initial);
  const descriptor = Object.getOwnPropertyDescriptor(globalThis, 'localStorage');
  Object.defineProperty(globalThis, 'localStorage', { value: storage, configurable: true, writable: true });
  const done = () => {
    if (descriptor) Object.defineProperty(globalThis, 'localStorage', descriptor);
    else delete globalThis.localStorage;
  };
  return Promise.resolve(body(storage)).finally(done);
}

function editedDocument() {
  const config = normalizeConfigArcanixs(createBlankConfig('ja'));
  config.name = 'Edited';
  config.layers[0].children.pop();
  return config;
}

test('the blank document follows the current language', () => {
  for (const [language, name] of [
    ['ja', '新規アルカニクス'],
    ['en', 'New Arcanix'],
  ]) {
    const env = installProject({ language, config: editedDocument() });
    try {
      resetConfig();
      assert.deepEqual(env.state.config, normalizeConfigArcanixs(createBlankConfig(language)));
      assert.equal(env.state.config.name, name);
    } finally {
      env.restore();
    }
  }
});

test('clearing the saved data drops the autosave and starts a blank document that no entry owns', async () => {
  const library = JSON.stringify([{ id: 'lib_1_abc', name: 'Kept' }]);
  await withStorage(
    { [AUTOSAVE]: '{"name":"Edited"}', 'arcanix-library': library, 'lumivex-language': 'en', 'lumivex-developer-mode': '1' },
    (storage) => {
      const env = installProject({
        language: 'en',
        config: editedDocument(),
        rebuild: () => env.calls.push(['rebuild', storage.items.has(AUTOSAVE), env.state.config.name]),
      });
      try {
        clearSavedData();
        assert.equal(env.state.config.name, 'New Arcanix');
        assert.equal(env.state._activeLibraryId, null);
        assert.deepEqual(env.calls, [
          ['rebuild', false, 'New Arcanix'],
          ['updateLayersGUI'],
          ['renderLibraryPanel', null],
          ['updateWindowTitle', null],
        ]);
        assert.equal(storage.items.get('arcanix-library'), library, 'the library stays');
        assert.equal(storage.items.get('lumivex-language'), 'en');
        assert.equal(storage.items.get('lumivex-developer-mode'), '1');
        assert.deepEqual(env.confirms, [], 'clearing asks nothing');
      } finally {
        env.restore();
      }
    },
  );
});

test('clearing works with a storage that refuses every access and without a library', async () => {
  const failing = () => {
    throw new Error('denied');
  };
  await withStorage({}, () => {
    globalThis.localStorage = { getItem: failing, setItem: failing, removeItem: failing };
    const env = installProject({ config: editedDocument(), renderLibraryPanel: undefined, updateWindowTitle: undefined });
    try {
      clearSavedData();
      assert.equal(env.state.config.name, '新規アルカニクス');
      assert.deepEqual(env.calls.map(([name]) => name), ['rebuild', 'updateLayersGUI']);
    } finally {
      env.restore();
    }
  });
});

test('New, confirmed, starts a blank document and stores it as a new library entry', async () => {
  for (const answer of [true, Promise.resolve(true)]) {
    const env = installProject({ config: editedDocument(), confirmAnswer: answer });
    try {
      await newProject();
      assert.deepEqual(env.confirms, ['現在の編集内容は失われます。新規作成しますか？']);
      assert.equal(env.state.config.name, '新規アルカニクス');
      assert.deepEqual(env.calls, [
        ['rebuild', JSON.stringify(normalizeConfigArcanixs(createBlankConfig('ja')))],
        ['updateLayersGUI'],
        ['saveToLibrary', null],
      ]);
    } finally {
      env.restore();
    }
  }
});

test('New, declined, changes nothing', async () => {
  for (const answer of [false, Promise.resolve(false), null]) {
    const env = installProject({ language: 'en', config: editedDocument(), confirmAnswer: answer });
    try {
      await newProject();
      assert.deepEqual(env.confirms, ['Your current edits will be discarded. Create a new project?']);
      assert.equal(env.state.config.name, 'Edited');
      assert.equal(env.state._activeLibraryId, 'lib_1_abc');
      assert.deepEqual(env.calls, []);
    } finally {
      env.restore();
    }
  }
});
