// Hostile documents, made by seeded mutation of the built-in presets into the shapes files
// can hold (huge and non-finite numbers, text where numbers belong, inherited names as types
// and ids, deep nesting), pass normalise, assemble, the layer list and the parameter folders
// of some of their rows: nothing throws, the list shows every layer it should, and the whole
// run ends within the test's generous limit.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from '../support/browser.js';
import { BUILTIN_PRESETS, createBlankConfig } from '../../web/model/index.js';
import { nestedChain } from '../support/nested-chain.js';

const SEED = 20261216;
const DOCUMENTS = Number(process.env.LUMIVEX_FUZZ_DOCUMENTS ?? 2000);
const BATCH = 100;

const open = useBrowser({ before, after });

// mulberry32: small, seeded, the same sequence on every run.
function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let x = Math.imul(a ^ (a >>> 15), 1 | a);
    x = (x + Math.imul(x ^ (x >>> 7), 61 | x)) ^ x;
    return ((x ^ (x >>> 14)) >>> 0) / 4294967296;
  };
}

const INHERITED = ['valueOf', 'hasOwnProperty', 'isPrototypeOf', '__proto__', 'constructor', 'toString'];
const NUMBERS = [1e12, -1e15, 1e308, Infinity, -Infinity, Number.NaN, 0, -1, 2.5];
const NOT_NUMBERS = ['4', '1e999', 'abc', '', null, true, [], {}];
const ENTRANCES = [undefined, null, 'bogus', 'rise', 'orbit', 'deploy', ...INHERITED];

function mutator(next) {
  const pick = (list) => list[Math.floor(next() * list.length)];
  // Every record of the document with the path that holds it, without recursion.
  const records = (doc) => {
    const found = [];
    const stack = [doc];
    while (stack.length > 0) {
      const value = stack.pop();
      if (value === null || typeof value !== 'object') continue;
      if (!Array.isArray(value)) found.push(value);
      for (const child of Object.values(value)) if (child !== null && typeof child === 'object') stack.push(child);
    }
    return found;
  };
  const layers = (doc) => records(doc).filter((r) => typeof r.id === 'string' && typeof r.type === 'string');
  const numberHolders = (doc) => records(doc).filter((r) => Object.values(r).some((v) => typeof v === 'number'));

  const mutations = [
    (doc) => {
      const record = pick(numberHolders(doc));
      if (!record) return;
      const field = pick(Object.keys(record).filter((k) => typeof record[k] === 'number'));
      record[field] = next() < 0.5 ? pick(NUMBERS) : pick(NOT_NUMBERS);
    },
    (doc) => {
      const layer = pick(layers(doc));
      if (layer) layer.type = pick(INHERITED);
    },
    (doc) => {
      const layer = pick(layers(doc));
      if (layer) layer.id = pick([...INHERITED, ...layers(doc).map((l) => l.id)]);
    },
    (doc) => {
      const layer = pick(layers(doc));
      if (layer) layer.style = pick(INHERITED);
    },
    (doc) => {
      const layer = pick(layers(doc));
      if (layer) layer.repeat = { count: pick(['4', 4, 40, 1e9, Infinity, ...NOT_NUMBERS]), radius: pick([1, '1', 1e12]) };
    },
    (doc) => {
      const circle = pick(doc.layers.filter((l) => l && typeof l === 'object'));
      if (circle) circle.containerAnimation = { ...(circle.containerAnimation ?? {}), type: pick(ENTRANCES) };
    },
    (doc) => {
      const layer = pick(layers(doc));
      if (!layer) return;
      const depth = next() < 0.05 ? 300 : 5 + Math.floor(next() * 30);
      const kind = pick([
        (level) => ({ id: `deep-${level}`, type: 'Group', style: 'Container' }),
        (level) => ({ id: `deep-${level}`, type: 'Ring', style: 'Band', params: {} }),
        (level) => ({ id: pick(INHERITED), type: pick(['Shape', ...INHERITED]), params: {} }),
      ]);
      layer.children = [nestedChain(depth, kind)];
    },
    (doc) => {
      const layer = pick(layers(doc));
      if (layer) layer.children = pick([null, 'x', 7, {}, [null, 'junk', 3, [], { id: 5, type: 'Ring' }]]);
    },
  ];
  return (doc) => {
    const count = 1 + Math.floor(next() * 4);
    for (let i = 0; i < count; i += 1) pick(mutations)(doc);
    return doc;
  };
}

function documents() {
  const next = random(SEED);
  const mutate = mutator(next);
  const bases = [...Object.values(BUILTIN_PRESETS), createBlankConfig('en')];
  return Array.from({ length: DOCUMENTS }, (_, i) => mutate(structuredClone(bases[i % bases.length])));
}

test('mutated documents never break the layer list or the parameter folders', { timeout: 60 * 60 * 1000 }, async () => {
  const page = await open('/test-pages/panels.html');
  await page.waitForFunction(() => window.panelsReady);
  const docs = documents();
  const failures = [];
  for (let offset = 0; offset < docs.length; offset += BATCH) {
    const batch = docs.slice(offset, offset + BATCH);
    failures.push(...(await page.evaluate(([d, o]) => window.panels.run(d, o), [batch, offset])));
  }
  assert.deepEqual(failures.slice(0, 20), []);
  assert.deepEqual(page.errors.filter((e) => !e.startsWith('[ArcanixAssembler] Error creating layer')).slice(0, 20), []);
  await page.context().close();
});
