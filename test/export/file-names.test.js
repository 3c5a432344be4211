import test from 'node:test';
import assert from 'node:assert/strict';
import {
  FILE_NAME_MAX_BYTES,
  cutToUtf8Bytes,
  fileNameAround,
  fileNameStart,
  utf8Length,
} from '../../web/export/file-names.js';

test('a text is cut to a number of UTF-8 bytes between characters, never inside one', () => {
  const cases = [
    ['short enough', 'abc', 3, 'abc'],
    ['one byte each', 'abcdef', 4, 'abcd'],
    ['two bytes each', 'éééé', 5, 'éé'],
    ['three bytes each', '新規アルカニクス', 8, '新規'],
    ['four bytes, two units each', '😀😀😀', 7, '😀'],
    ['mixed at the edge', 'a新😀', 8, 'a新😀'],
    ['mixed one short', 'a新😀', 7, 'a新'],
    ['a lone surrogate takes three bytes', 'a\ud800b', 4, 'a\ud800'],
    ['nothing fits', '新', 2, ''],
    ['no room', 'abc', 0, ''],
    ['less than none', 'abc', -5, ''],
  ];
  for (const [name, text, bytes, expected] of cases) assert.equal(cutToUtf8Bytes(text, bytes), expected, name);
});

const LONG = 1000000;

test('every export name of a million-character document name fits 255 bytes, cut at a character', () => {
  const names = [
    ['ASCII', 'n'.repeat(LONG)],
    ['Japanese', '新'.repeat(LONG)],
    ['emoji', '😀'.repeat(LONG / 2)],
    ['mixed', 'aé新😀'.repeat(LONG / 5)],
  ];
  const shapes = [
    ['arcanix_', '.json'],
    ['arcanix_', '_side_4096px_opaque.png'],
    ['arcanix_', '_texture_1024px_alpha.png'],
  ];
  for (const [label, name] of names) {
    for (const [before, after] of shapes) {
      const fileName = fileNameAround({ name }, before, after);
      const bytes = utf8Length(fileName);
      assert.ok(bytes <= FILE_NAME_MAX_BYTES, `${label} ${after}: ${bytes} bytes`);
      // As long as it may be: one more character of the name would not fit.
      const kept = fileName.slice(before.length, fileName.length - after.length);
      assert.ok(name.startsWith(kept), label);
      assert.ok(kept.isWellFormed(), `${label}: no broken character`);
      const next = String.fromCodePoint(name.codePointAt(kept.length));
      assert.ok(bytes + utf8Length(next) > FILE_NAME_MAX_BYTES, `${label} ${after}: cut too short`);
      assert.ok(fileName.startsWith(before) && fileName.endsWith(after));
    }
  }
});

test('a name that fits is kept whole, and a name made of digits or none at all as before', () => {
  assert.equal(fileNameAround({ name: 'Dense' }, 'arcanix_', '.json'), 'arcanix_Dense.json');
  assert.equal(fileNameAround({ name: 2026 }, 'arcanix_', '.json'), 'arcanix_2026.json');
  assert.equal(fileNameAround({}, 'arcanix_', '.json'), 'arcanix_.json');
  const exact = 'x'.repeat(FILE_NAME_MAX_BYTES - 'arcanix_.json'.length);
  assert.equal(fileNameAround({ name: exact }, 'arcanix_', '.json'), `arcanix_${exact}.json`);
  assert.equal(fileNameAround({ name: `${exact}y` }, 'arcanix_', '.json'), `arcanix_${exact}.json`);
});

test('a name whose ending is chosen later leaves room for the longest ending', () => {
  const start = fileNameStart({ name: '新'.repeat(LONG) }, 'arcanix_', ['_anim.glb', '_static.glb']);
  assert.ok(utf8Length(`${start}_static.glb`) <= FILE_NAME_MAX_BYTES);
  assert.ok(utf8Length(`${start}新_static.glb`) > FILE_NAME_MAX_BYTES);
  assert.equal(fileNameStart({ name: 'Sigil' }, 'arcanix_', ['_anim.glb', '_static.glb']), 'arcanix_Sigil');
});
