import test from 'node:test';
import assert from 'node:assert/strict';
import {
  FILE_NAME_MAX_BYTES,
  cutToUtf8Bytes,
  fileNameAround,
  fileNameStart,
  utf8Length,
} from '../../web/export/file-names.js';
import { projectFileName } from '../../web/export/project-file.js';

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
    ['an accent written apart stays with its letter', 'e\u0301e\u0301', 5, 'e\u0301'],
    ['a flag is not halved', '🇯🇵🇯🇵', 12, '🇯🇵'],
    ['a keycap keeps its cap', '1\ufe0f\u20e32\ufe0f\u20e3', 13, '1\ufe0f\u20e3'],
    ['a family keeps its joined members', 'a👨‍👩‍👧', 18, 'a'],
    ['Hangul jamo stay one syllable', '\u1100\u1161\u11a8\u1100\u1161\u11a8', 15, '\u1100\u1161\u11a8'],
    ['a character longer than the room', `e${'\u0301'.repeat(300)}`, 255, ''],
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

// Names whose characters are made of several code points; each is tried behind a few ASCII
// letters so that the cut falls at every place inside its characters.
const CLUSTERED_NAMES = [
  ['combining accent', 'e\u0301'],
  ['two combining marks', 'a\u0308\u0301'],
  ['family emoji', '👨\u200d👩\u200d👧\u200d👦'],
  ['skin tone', '👍🏽'],
  ['flag', '🇯🇵'],
  ['keycap', '1\ufe0f\u20e3'],
  ['Hangul jamo', '\u1100\u1161\u11a8'],
  ['Devanagari', 'क्षि'],
];

// Each suggested name as its export makes it: the PNG top, side and texture views at each
// resolution and background, the project file, and the GLB with either ending.
function suggestedNames(config) {
  const names = [];
  for (const edge of [512, 1024, 2048, 4096]) {
    for (const suffix of ['_alpha', '_opaque']) {
      for (const middle of ['', '_side', '_texture']) {
        names.push(['png', fileNameAround(config, 'arcanix_', `${middle}_${edge}px${suffix}.png`), `${middle}_${edge}px${suffix}.png`]);
      }
    }
  }
  names.push(['json', projectFileName(config), '.json']);
  const glb = fileNameStart(config, 'arcanix_', ['_anim.glb', '_static.glb']);
  for (const ending of ['_anim.glb', '_static.glb']) names.push(['glb', `${glb}${ending}`, ending]);
  return names;
}

const segmenter = new Intl.Segmenter(undefined, { granularity: 'grapheme' });
// Where characters as the user sees them end, in UTF-16 units.
function characterEnds(text) {
  const ends = new Set([0]);
  for (const { index, segment } of segmenter.segment(text)) ends.add(index + segment.length);
  return ends;
}

test('every suggested name ends on a whole character and fits 255 bytes, for characters of several code points', () => {
  for (const [label, cluster] of CLUSTERED_NAMES) {
    for (let lead = 0; lead < 8; lead += 1) {
      const name = 'x'.repeat(lead) + cluster.repeat(Math.ceil(300 / utf8Length(cluster)));
      const ends = characterEnds(name);
      for (const [kind, fileName, after] of suggestedNames({ name })) {
        const where = `${label} behind ${lead}: ${kind} ${after}`;
        const bytes = utf8Length(fileName);
        assert.ok(bytes <= FILE_NAME_MAX_BYTES, `${where}: ${bytes} bytes`);
        assert.ok(fileName.startsWith('arcanix_') && fileName.endsWith(after), where);
        const kept = fileName.slice('arcanix_'.length, fileName.length - after.length);
        assert.ok(name.startsWith(kept), where);
        assert.ok(ends.has(kept.length), `${where}: cut inside a character`);
        // As long as it may be: the next whole character would not fit.
        const next = Math.min(...[...ends].filter((end) => end > kept.length));
        const longestAfter = kind === 'glb' ? '_static.glb' : after;
        const room = FILE_NAME_MAX_BYTES - utf8Length('arcanix_') - utf8Length(longestAfter);
        assert.ok(utf8Length(name.slice(0, next)) > room, `${where}: cut too short`);
      }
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
