import test from 'node:test';
import assert from 'node:assert/strict';
import { jsonCopy, jsonTextFits, toJsonText, writeJsonText } from '../../web/model/json-text.js';
import { BUILTIN_PRESETS, createBlankConfig, normalizeConfigArcanixs } from '../../web/model/index.js';
import { chainDepth, chainLevel, nestedChain } from '../support/nested-chain.js';

// Values whose text the walk must give exactly as the engine's JSON.stringify does.
const VALUES = [
  ['the blank document', normalizeConfigArcanixs(createBlankConfig('en'))],
  ['a built-in preset', BUILTIN_PRESETS[Object.keys(BUILTIN_PRESETS)[0]]],
  ['empty record and list', { a: {}, b: [], c: [[]], d: [{}] }],
  ['members JSON leaves out', { a: undefined, b: () => 1, c: Symbol('s'), d: 1 }],
  ['list entries JSON writes as null (a hole too)', [undefined, () => 1, Symbol('s'), 1, , 2]],
  ['numbers', [0, -0, 1.5, -2, 1e21, 5e-7, NaN, Infinity, -Infinity, Number.MAX_VALUE]],
  ['texts with escapes', ['"', '\\', '\n\t\u0001', 'é 新 😀', '\ud800', '\udc00x', '\u2028']],
  ['keys with escapes and numeric keys', { '"q"': 1, 'a\nb': 2, 10: 3, 2: 4, '': 5 }],
  ['toJSON and boxed values', { when: new Date(0), n: Object(3), s: Object('x'), b: Object(false), own: { toJSON: (key) => `key ${key}` } }],
  ['a record whose every member is left out', { a: undefined }],
  ['plain values', 'text'],
  ['null', null],
];

test('the walk gives the engine\'s text, compact and indented', () => {
  for (const [name, value] of VALUES) {
    for (const gap of ['', '  ', '    ']) {
      assert.equal(writeJsonText(value, gap), JSON.stringify(value, null, gap), `${name}, gap ${JSON.stringify(gap)}`);
    }
  }
  assert.equal(writeJsonText(undefined), undefined);
  assert.equal(writeJsonText(() => 1), undefined);
});

test('values JSON cannot hold are refused as the engine refuses them', () => {
  const cyclic = { name: 'loop', layers: [] };
  cyclic.layers.push({ children: [cyclic] });
  for (const value of [cyclic, { n: 10n }]) {
    assert.throws(() => writeJsonText(value), TypeError);
    assert.throws(() => toJsonText(value), TypeError);
  }
  // A record met twice without a cycle is written twice.
  const shared = { id: 'x' };
  assert.equal(toJsonText([shared, { a: shared }]), '[{"id":"x"},{"a":{"id":"x"}}]');
});

test('a chain far deeper than the engine\'s JSON.stringify reaches is written and reads back whole', () => {
  for (const depth of [6000, 60000]) {
    const chain = nestedChain(depth);
    assert.throws(() => JSON.stringify(chain), RangeError, 'the engine runs out of stack here');
    const text = toJsonText(chain);
    assert.ok(text.startsWith('{"id":"c1","type":"Group","style":"Container","children":[{"id":"c2",'));
    const back = JSON.parse(text);
    assert.equal(chainDepth(back), depth);
    assert.equal(chainLevel(back, depth).id, `c${depth}`);
    assert.equal(toJsonText(back), text);
  }
});

test('an indented deep chain has the engine\'s layout: two spaces more at each level', () => {
  const depth = 3000;
  const text = toJsonText(nestedChain(depth, (level) => ({ id: `c${level}` })), 2);
  const lines = text.split('\n');
  assert.equal(lines[0], '{');
  assert.equal(lines[1], '  "id": "c1",');
  assert.equal(lines[2], '  "children": [');
  assert.equal(lines[3], '    {');
  assert.equal(lines[4], '      "id": "c2",');
  assert.equal(lines.at(-1), '}');
  assert.equal(chainDepth(JSON.parse(text)), depth);
});

test('whether the indented text fits a length is found without making it', () => {
  const value = normalizeConfigArcanixs(createBlankConfig('ja'));
  const length = JSON.stringify(value, null, 2).length;
  assert.equal(jsonTextFits(value, 2, length), true);
  assert.equal(jsonTextFits(value, 2, length - 1), false);
  assert.equal(jsonTextFits(value, 0, JSON.stringify(value).length), true);
  // 60,000 levels indented would take some 40 GB: the count stops at the limit.
  assert.equal(jsonTextFits(nestedChain(60000), 2, 64 * 1024 * 1024), false);
});

test('a copy through the text is equal and shares nothing', () => {
  const chain = nestedChain(6000);
  const copy = jsonCopy(chain);
  assert.notEqual(copy, chain);
  assert.equal(chainDepth(copy), 6000);
  assert.notEqual(chainLevel(copy, 6000), chainLevel(chain, 6000));
  assert.equal(jsonCopy(undefined), undefined);
});
