import { test } from 'node:test';
import assert from 'node:assert/strict';
import { phrasePieces } from '../../web/editor/phrase-breaks.js';
import { createTextDictionary } from '../../web/editor/text-dictionary.js';

test('Japanese texts are cut only between words', () => {
  const cases = [
    ['保存されたアルカニクスはありません。\n「保存」で追加できます。', ['保存されたアルカニクスは', 'ありません。\n「保存」で追加できます。']],
    ['レイヤーがありません。アルカニクスを追加してください。', ['レイヤーが', 'ありません。', 'アルカニクスを', '追加してください。']],
    ['ブースト不透明度倍率（PNGのみ）', ['ブースト不透明度倍率', '（PNGのみ）']],
    ['ステップ角度°（0=なめらか）', ['ステップ角度°（0=なめらか）']],
    ['右側の操作で見た目を調整し、書き出せます。', ['右側の操作で見た目を', '調整し、', '書き出せます。']],
  ];
  for (const [text, pieces] of cases) assert.deepEqual(phrasePieces(text), pieces, text);
});

test('texts without Japanese stay whole, and the pieces always give the text back', () => {
  assert.deepEqual(phrasePieces('Boost Opacity Scale (PNG Only)'), ['Boost Opacity Scale (PNG Only)']);
  assert.deepEqual(phrasePieces(''), ['']);
  const { ja, en } = createTextDictionary();
  for (const text of [...Object.values(ja), ...Object.values(en)]) {
    assert.equal(phrasePieces(text).join(''), text);
    assert.ok(phrasePieces(text).every((piece) => piece !== ''), text);
  }
});
