import test from 'node:test';
import assert from 'node:assert/strict';
import { lookupText } from '../../web/editor/text-dictionary.js';
import { createTextDictionary, setTextDependencies, t, updateOverlayText } from '../../web/editor/index.js';

// A small dictionary with the gaps the real one does not have.
const FIXTURE = Object.freeze({
  ja: Object.freeze({ hello: 'こんにちは', onlyJa: '日本語だけ', emptyJa: '', notText: 7 }),
  en: Object.freeze({ hello: 'Hello', emptyJa: 'English fallback', onlyEn: 'English only', emptyBoth: '', notText: 'Text' }),
});

test('lookup follows the language, then English, then the key', () => {
  const cases = [
    // language, key, expected
    ['ja', 'hello', 'こんにちは'],
    ['en', 'hello', 'Hello'],
    ['fr', 'hello', 'Hello'],
    [undefined, 'hello', 'Hello'],
    [null, 'hello', 'Hello'],
    ['', 'hello', 'Hello'],
    ['JA', 'hello', 'Hello'],
    ['ja', 'onlyEn', 'English only'],
    ['en', 'onlyJa', 'onlyJa'],
    ['fr', 'onlyJa', 'onlyJa'],
    ['ja', 'emptyJa', 'English fallback'],
    ['ja', 'emptyBoth', 'emptyBoth'],
    ['en', 'emptyBoth', 'emptyBoth'],
    ['ja', 'notText', 'Text'],
    ['ja', 'missing', 'missing'],
    ['en', 'missing', 'missing'],
    ['ja', '', ''],
  ];
  for (const [language, key, expected] of cases) {
    assert.equal(lookupText(FIXTURE, language, key), expected, `${language} / ${key}`);
  }
});

test('inherited object names are not keys', () => {
  const dictionary = createTextDictionary();
  const names = ['constructor', '__proto__', 'toString', 'hasOwnProperty', 'valueOf', 'isPrototypeOf'];
  for (const language of ['ja', 'en', 'fr']) {
    for (const name of names) {
      assert.equal(lookupText(dictionary, language, name), name, `${language} / ${name}`);
    }
  }
});

test('inherited object names are not languages', () => {
  const dictionary = createTextDictionary();
  for (const language of ['constructor', '__proto__', 'toString', 'valueOf']) {
    assert.equal(lookupText(dictionary, language, 'exportPng'), 'Export PNG', language);
  }
});

test('t answers in the language the state holds at the moment of the call', () => {
  const state = { language: 'ja' };
  setTextDependencies({ state, dictionary: createTextDictionary() });
  assert.equal(t('exportPng'), 'PNGを書き出し');
  state.language = 'en';
  assert.equal(t('exportPng'), 'Export PNG');
  state.language = 'de';
  assert.equal(t('exportPng'), 'Export PNG');
  assert.equal(t('guiTitle'), 'Lumivex');
  state.language = 'ja';
  assert.equal(t('guiTitle'), 'ルミヴェクス NIVO');
  assert.equal(t('noSuchKey'), 'noSuchKey');
  assert.equal(t('constructor'), 'constructor');
});

test('t uses the dictionary it is handed', () => {
  setTextDependencies({ state: { language: 'ja' }, dictionary: FIXTURE });
  assert.equal(t('hello'), 'こんにちは');
  assert.equal(t('emptyJa'), 'English fallback');
});

test('t works with a state alone, and in English before any state is handed over', () => {
  setTextDependencies({ state: { language: 'ja' } });
  assert.equal(t('libraryTitle'), 'ライブラリ');
  setTextDependencies(null);
  assert.equal(t('libraryTitle'), 'Library');
});

// Elements keep their text and, when set in pieces, the pieces between <wbr> marks.
function fakeDocument(ids) {
  const doc = {
    title: 'ルミヴェクス',
    createElement: (tag) => ({ tag }),
    createTextNode: (data) => ({ data }),
    getElementById: (id) => doc.elements.get(id) ?? null,
  };
  const element = (id) => ({
    id,
    textContent: 'static',
    pieces: null,
    ownerDocument: doc,
    replaceChildren(...nodes) {
      this.pieces = nodes.filter((node) => node.tag !== 'wbr').map((node) => node.data);
      this.textContent = this.pieces.join('');
    },
  });
  doc.elements = new Map(ids.map((id) => [id, element(id)]));
  return doc;
}

test('updateOverlayText sets the overlay texts, the page title and redraws the library', (context) => {
  const doc = fakeDocument(['overlay-title', 'overlay-desc']);
  const previous = globalThis.document;
  globalThis.document = doc;
  context.after(() => {
    globalThis.document = previous;
  });
  const state = { language: 'ja' };
  let libraryRenders = 0;
  setTextDependencies({ state, renderLibraryPanel: () => libraryRenders++ });

  updateOverlayText();
  assert.equal(doc.elements.get('overlay-title').textContent, 'ルミヴェクス NIVO');
  assert.equal(doc.elements.get('overlay-desc').textContent, '右側の操作で見た目を調整し、書き出せます。');
  assert.deepEqual(doc.elements.get('overlay-desc').pieces, ['右側の操作で見た目を', '調整し、', '書き出せます。'], 'marked where it may break');
  assert.equal(doc.title, 'ルミヴェクス NIVO');
  assert.equal(libraryRenders, 1);

  state.language = 'en';
  updateOverlayText();
  assert.equal(doc.elements.get('overlay-title').textContent, 'Lumivex NIVO');
  assert.equal(doc.elements.get('overlay-desc').textContent, 'Use the controls on the right to customize and export.');
  assert.equal(doc.title, 'Lumivex NIVO');
  assert.equal(libraryRenders, 2);
});

test('updateOverlayText puts the notices\' texts in the language too', (context) => {
  const previous = globalThis.document;
  globalThis.document = fakeDocument([]);
  context.after(() => {
    globalThis.document = previous;
  });
  let noticeUpdates = 0;
  setTextDependencies({ state: { language: 'en' }, updateNoticeText: () => noticeUpdates++ });
  updateOverlayText();
  assert.equal(noticeUpdates, 1);
});

test('updateOverlayText replaces a title that names a library entry by the application title', (context) => {
  const doc = fakeDocument(['overlay-title', 'overlay-desc']);
  doc.title = 'My design - Lumivex NIVO';
  const previous = globalThis.document;
  globalThis.document = doc;
  context.after(() => {
    globalThis.document = previous;
  });
  setTextDependencies({ state: { language: 'en' } });
  updateOverlayText();
  assert.equal(doc.title, 'Lumivex NIVO');
});

test('updateOverlayText skips missing elements and a missing library panel', (context) => {
  const doc = fakeDocument(['overlay-desc']);
  const previous = globalThis.document;
  globalThis.document = doc;
  context.after(() => {
    globalThis.document = previous;
  });
  setTextDependencies({ state: { language: 'en' } });
  assert.doesNotThrow(() => updateOverlayText());
  assert.equal(doc.elements.get('overlay-desc').textContent, 'Use the controls on the right to customize and export.');
  assert.equal(doc.title, 'Lumivex NIVO');
});
