import test from 'node:test';
import assert from 'node:assert/strict';
import { createTextDictionary } from '../../web/editor/text-dictionary.js';
import { INDIRECT, LITERAL, lookupSites, usedKeys } from './support/page-text-keys.js';

test('every lookup through a name is listed with where its keys come from', () => {
  const found = new Set(lookupSites().filter(({ argument }) => !LITERAL.test(argument)).map(({ file, argument }) => `${file}: t(${argument})`));
  const listed = new Set(INDIRECT.map(([file, argument]) => `${file}: t(${argument})`));
  assert.deepEqual([...found].sort(), [...listed].sort());
  for (const [file, argument, keys] of INDIRECT) {
    const list = keys();
    assert.ok(list.length > 0, `${file}: t(${argument}) finds no keys`);
    for (const key of list) assert.match(String(key), /^[a-z]\w*$/, `${file}: t(${argument}) reads ${key} as a key`);
  }
});

test('both tables hold the same keys', () => {
  const { ja, en } = createTextDictionary();
  assert.deepEqual(Object.keys(ja).sort(), Object.keys(en).sort());
});

test('every key the page looks up has a text in both languages', () => {
  const dictionary = createTextDictionary();
  const keys = usedKeys();
  for (const key of keys) {
    for (const language of ['ja', 'en']) {
      const text = Object.hasOwn(dictionary[language], key) ? dictionary[language][key] : undefined;
      assert.ok(typeof text === 'string' && text !== '', `${language} has no text for ${key}`);
    }
  }
});

test('every text in the tables is one the page looks up', () => {
  const keys = usedKeys();
  assert.deepEqual(Object.keys(createTextDictionary().en).filter((key) => !keys.has(key)), []);
});

test('the dictionary has no table besides ja and en', () => {
  assert.deepEqual(Object.keys(createTextDictionary()).sort(), ['en', 'ja']);
});

test('every text is a non-empty single line, and only libraryEmpty breaks once', () => {
  const dictionary = createTextDictionary();
  for (const language of ['ja', 'en']) {
    for (const [key, text] of Object.entries(dictionary[language])) {
      assert.equal(typeof text, 'string', `${language}.${key}`);
      assert.notEqual(text.trim(), '', `${language}.${key}`);
      assert.equal(text, text.trim(), `${language}.${key} has stray spaces`);
      const breaks = text.split('\n').length - 1;
      assert.equal(breaks, key === 'libraryEmpty' ? 1 : 0, `${language}.${key}`);
    }
  }
});

test('the fixed texts read exactly as the interface shows them', () => {
  const { ja, en } = createTextDictionary();
  const cases = [
    ['appTitle', 'ルミヴェクス NIVO', 'Lumivex NIVO'],
    ['guiTitle', 'ルミヴェクス NIVO', 'Lumivex'],
    ['overlayDesc', '右側の操作で見た目を調整し、書き出せます。', 'Use the controls on the right to customize and export.'],
    ['exportPng', 'PNGを書き出し', 'Export PNG'],
    ['exportGlb', 'GLBを書き出し', 'Export .glb'],
    ['libraryNew', '📄 新規', '📄 New'],
    ['librarySave', '💾 保存', '💾 Save'],
    ['libraryEmpty', '保存されたアルカニクスはありません。\n「保存」で追加できます。', 'No saved designs yet.\nClick "Save" to add one.'],
    ['noLayers', 'レイヤーがありません。アルカニクスを追加してください。', 'No layers yet. Add a arcanix to start editing.'],
    ['invalidJson', 'JSONの形式が不正です', 'Invalid JSON'],
    ['invalidConfig', 'JSONの読み込み後に構成エラーが発生しました', 'Configuration error after JSON import'],
    ['libraryDeleteConfirm', 'このアルカニクスをライブラリから削除しますか？', 'Remove this design from library?'],
    ['newProjectConfirm', '現在の編集内容は失われます。新規作成しますか？', 'Your current edits will be discarded. Create a new project?'],
    ['languageEn', 'English', 'English'],
    ['rotateStep', 'ステップ角度°（0=なめらか）', 'Step Angle° (0=smooth)'],
    ['lightPillarGlowLayers', 'グロー層数（0〜2）', 'Glow Layers (0–2)'],
    ['containerAnimTypeDeploy', '展開（中心から）', 'Deploy (From Center)'],
    ['developerMode', '開発者モード（実験機能）', 'Developer Mode (Experimental)'],
  ];
  for (const [key, jaText, enText] of cases) {
    assert.equal(ja[key], jaText, `ja.${key}`);
    assert.equal(en[key], enText, `en.${key}`);
  }
});

test('the Japanese table is actually Japanese apart from loan labels', () => {
  // A copy-paste of the English table would pass every key check; catch it.
  const { ja, en } = createTextDictionary();
  const same = Object.keys(ja).filter((key) => ja[key] === en[key]);
  assert.deepEqual(same, ['languageEn']);
});

test('the dictionary cannot be changed after it is built', () => {
  const dictionary = createTextDictionary();
  assert.throws(() => {
    'use strict';
    dictionary.ja.exportPng = 'x';
  }, TypeError);
  assert.throws(() => {
    dictionary.fr = {};
  }, TypeError);
  assert.equal(dictionary.ja.exportPng, 'PNGを書き出し');
});

test('a document too large to keep is met with advice that shortens its text: fewer layers, not fewer repeats', () => {
  // A repeat is one count in the document, so removing repeats leaves its text as long; the
  // library's text holds every entry, so the project file alone may still be written.
  const { ja, en } = createTextDictionary();
  const cases = [
    ['autosaveDocumentFailed', []],
    ['libraryDocumentFailed', [['プロジェクトファイルを書き出', 'export the project file']]],
    ['projectExportFailed', []],
  ];
  for (const [key, more] of cases) {
    for (const [language, text, layers, repeats] of [
      ['ja', ja[key], 'レイヤーを減らして', /繰り返し|リピート/],
      ['en', en[key], 'remove some layers', /repeat/i],
    ]) {
      assert.ok(text.toLowerCase().includes(layers.toLowerCase()), `${language}.${key}: ${text}`);
      assert.doesNotMatch(text, repeats, `${language}.${key}`);
      for (const advice of more) assert.ok(text.includes(advice[language === 'ja' ? 0 : 1]), `${language}.${key}: ${text}`);
    }
  }
});
