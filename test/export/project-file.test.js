import test from 'node:test';
import assert from 'node:assert/strict';
import { INDENTED_TEXT_LIMIT, exportJSON, importJSON, projectFileName, serializeProject } from '../../web/export/project-file.js';
import { BUILTIN_PRESETS, normalizeConfigArcanixs, createBlankConfig, toJsonText } from '../../web/model/index.js';
import { createTextDictionary } from '../../web/editor/text-dictionary.js';
import { installProject } from './project-support.js';
import { chainDepth, nestedChain } from '../support/nested-chain.js';

const JSON_FILTER = [{ name: 'JSON', extensions: ['json'] }];

test('export offers arcanix_{name}.json holding the document indented by two spaces', async () => {
  const env = installProject();
  try {
    env.state.config.name = 'Dense';
    await exportJSON();
    assert.equal(env.saved.length, 1);
    const [{ data, name, filters }] = env.saved;
    assert.equal(name, 'arcanix_Dense.json');
    assert.deepEqual(filters, JSON_FILTER);
    assert.equal(data, JSON.stringify(env.state.config, null, 2));
    assert.match(data, /^\{\n {2}"type": "custom",\n {2}"name": "Dense",/);
    assert.deepEqual(env.calls, [], 'exporting changes nothing');
  } finally {
    env.restore();
  }
});

test('the file name keeps the document name unchanged', () => {
  const cases = [
    ['新規アルカニクス', 'arcanix_新規アルカニクス.json'],
    ['two words', 'arcanix_two words.json'],
    ['', 'arcanix_.json'],
  ];
  for (const [name, expected] of cases) assert.equal(projectFileName({ name }), expected);
});

test('a name that is a number is written as that number', () => {
  const cases = [
    [2026, 'arcanix_2026.json'],
    [0, 'arcanix_0.json'],
    [-1.5, 'arcanix_-1.5.json'],
  ];
  for (const [name, expected] of cases) assert.equal(projectFileName({ name }), expected, String(name));
});

test('a name that is neither text nor a number counts as empty', () => {
  for (const config of [{}, { name: null }, { name: true }, { name: ['a'] }, { name: { text: 'a' } }, null]) {
    assert.equal(projectFileName(config), 'arcanix_.json', JSON.stringify(config));
  }
});

test('export serialises the document at the moment it starts', async () => {
  const env = installProject();
  try {
    env.state.config.name = 'Before';
    const pending = exportJSON();
    env.state.config.name = 'After';
    await pending;
    assert.equal(JSON.parse(env.saved[0].data).name, 'Before');
  } finally {
    env.restore();
  }
});

test('an exported file imported again gives the same document', async () => {
  const exported = installProject();
  let text;
  try {
    exported.state.config.name = 'Dense';
    exported.state.config.layers[0].children[0].params = { radius: 0.42 };
    await exportJSON();
    text = exported.saved[0].data;
  } finally {
    exported.restore();
  }
  const env = installProject({ openText: text });
  try {
    await importJSON();
    assert.equal(JSON.stringify(env.state.config), JSON.stringify(JSON.parse(text)));
  } finally {
    env.restore();
  }
});

test('import replaces the document by the repaired file, then rebuilds and refreshes the panels', async () => {
  const imported = { name: 'Loose', layers: [{ id: 'x', type: 'Ring', style: 'Band' }] };
  const env = installProject({ openText: JSON.stringify(imported) });
  try {
    await importJSON();
    const expected = normalizeConfigArcanixs(structuredClone(imported));
    assert.deepEqual(env.state.config, expected);
    assert.equal(env.state.config.name, 'Loose');
    assert.deepEqual(
      env.calls.map(([name]) => name),
      ['openTextFile', 'rebuild', 'updateLayersGUI'],
    );
    assert.deepEqual(env.calls[0][1], JSON_FILTER);
    assert.equal(env.calls[1][1], JSON.stringify(expected), 'the rebuild sees the imported document');
    assert.equal(env.state._activeLibraryId, 'lib_1_abc', 'the active library entry stays');
    assert.deepEqual(env.alerts, []);
  } finally {
    env.restore();
  }
});

test('a preset exported as a project file imports as that preset', async () => {
  const preset = normalizeConfigArcanixs(structuredClone(Object.values(BUILTIN_PRESETS)[0]));
  const env = installProject({ openText: JSON.stringify(preset, null, 2) });
  try {
    await importJSON();
    assert.deepEqual(env.state.config, preset);
  } finally {
    env.restore();
  }
});

test('no text chosen, an empty file or a failed read leaves everything as it was without a word', async () => {
  for (const openText of [null, undefined, '']) {
    const env = installProject({ openText });
    try {
      const before = JSON.stringify(env.state.config);
      await importJSON();
      assert.equal(JSON.stringify(env.state.config), before);
      assert.deepEqual(env.calls.map(([name]) => name), ['openTextFile']);
      assert.deepEqual(env.alerts, []);
      assert.deepEqual(env.errors, []);
    } finally {
      env.restore();
    }
  }
});

test('text that is not JSON shows the invalid-JSON text of the current language and changes nothing', async () => {
  for (const [language, message] of [
    ['ja', 'JSONの形式が不正です'],
    ['en', 'Invalid JSON'],
  ]) {
    const env = installProject({ language, openText: '{"name": "half' });
    try {
      const before = JSON.stringify(env.state.config);
      await importJSON();
      assert.deepEqual(env.alerts, [message]);
      assert.equal(JSON.stringify(env.state.config), before);
      assert.deepEqual(env.calls.map(([name]) => name), ['openTextFile']);
      assert.equal(env.errors.length, 1);
      assert.equal(env.errors[0][0], '[Import] JSON parse error:');
      assert.ok(env.errors[0][1] instanceof SyntaxError);
    } finally {
      env.restore();
    }
  }
});

test('one byte order mark before the JSON is skipped; a second one makes the text invalid', async () => {
  const document = JSON.stringify({ name: 'Marked', layers: [] });
  const cases = [
    ['\uFEFF' + document, 'Marked', []],
    ['\uFEFF\uFEFF' + document, null, ['JSONの形式が不正です']],
  ];
  for (const [openText, name, alerts] of cases) {
    const env = installProject({ openText });
    try {
      const before = env.state.config.name;
      await importJSON();
      assert.equal(env.state.config.name, name ?? before);
      assert.deepEqual(env.alerts, alerts);
    } finally {
      env.restore();
    }
  }
});

test('a failure while applying the file shows the configuration error with its message', async () => {
  const cases = [
    [new Error('layer tree broken'), 'Configuration error after JSON import\nlayer tree broken'],
    [new Error(''), 'Configuration error after JSON import'],
    ['plain text thrown', 'Configuration error after JSON import'],
  ];
  for (const [thrown, expected] of cases) {
    const env = installProject({
      language: 'en',
      openText: JSON.stringify(createBlankConfig('en')),
      rebuild: () => {
        throw thrown;
      },
    });
    try {
      await importJSON();
      assert.deepEqual(env.alerts, [expected]);
      assert.equal(env.errors.length, 1);
      assert.deepEqual(env.errors[0], ['[Import] config apply error:', thrown]);
      assert.deepEqual(env.calls.map(([name]) => name), ['openTextFile'], 'the panels are not refreshed');
    } finally {
      env.restore();
    }
  }
});

test('an import answered after an edit replaces the document that is current then', async () => {
  let answer;
  const env = installProject({ openText: () => new Promise((done) => (answer = done)) });
  try {
    const pending = importJSON();
    await new Promise((done) => setImmediate(done));
    const edited = normalizeConfigArcanixs(createBlankConfig('en'));
    env.state.config = edited;
    answer(JSON.stringify({ name: 'Imported', layers: [] }));
    await pending;
    assert.equal(env.state.config.name, 'Imported');
    assert.notEqual(env.state.config, edited);
  } finally {
    env.restore();
  }
});

// A chain of circles below a ring, as deep as the table asks, in one circle.
function chainBesideRing(depth) {
  const chain = nestedChain(depth);
  return normalizeConfigArcanixs({
    type: 'custom',
    name: `deep ${depth}`,
    layers: [{ id: 'arcanix-1', type: 'Group', style: 'Container', children: [{ id: 'ring', type: 'Ring', style: 'Band', params: {} }, chain] }],
  });
}

test('a deep document exports indented as before until the indent would swell it, then compact, and re-imports the same', async () => {
  const cases = [
    [100, 'indented'],
    [1000, 'indented'],
    [6000, 'compact'],
    [60000, 'compact'],
  ];
  for (const [depth, layout] of cases) {
    const config = chainBesideRing(depth);
    const before = toJsonText(config);
    const env = installProject({ config });
    try {
      await exportJSON();
      assert.equal(env.saved.length, 1, `${depth}`);
      const { data, name } = env.saved[0];
      assert.equal(name, `arcanix_deep ${depth}.json`);
      if (layout === 'indented') assert.equal(data, toJsonText(config, 2), `${depth}: today's indented text`);
      else assert.equal(data, before, `${depth}: the text without indent`);
      assert.deepEqual([env.alerts, env.errors], [[], []], `${depth}`);
      assert.equal(toJsonText(config), before, 'exporting changes nothing');

      // Imported back, the document is the same at every level.
      env.record.openTextFile = async () => data;
      env.state.config = normalizeConfigArcanixs(createBlankConfig('ja'));
      await importJSON();
      assert.equal(toJsonText(env.state.config), before, `${depth}: the same document`);
      assert.equal(chainDepth(env.state.config.layers[0].children[1]), depth);
    } finally {
      env.restore();
    }
  }
});

test('the indented text of a 1,000-level chain is the engine\'s, and a flat document of the same size stays indented', () => {
  const deep = chainBesideRing(1000);
  assert.equal(serializeProject(deep), JSON.stringify(deep, null, 2));
  // Far larger than the chain, and flat: the indent adds little, so it stays.
  const flat = normalizeConfigArcanixs(createBlankConfig('en'));
  flat.layers[0].children = Array.from({ length: 20000 }, (_, i) => ({ id: `r${i}`, type: 'Ring', style: 'Band', params: { innerRadius: 0.1 } }));
  assert.equal(serializeProject(flat), JSON.stringify(flat, null, 2));
  assert.ok(INDENTED_TEXT_LIMIT.characters >= 64 * 1024 * 1024);
});

test('a document without JSON text is told in the interface language, never thrown, and nothing is saved', async () => {
  const cyclic = normalizeConfigArcanixs(createBlankConfig('en'));
  cyclic.layers[0].children[0].children = [cyclic.layers[0]];
  for (const [language, config] of [
    ['ja', cyclic],
    ['en', { ...normalizeConfigArcanixs(createBlankConfig('en')), count: 10n }],
  ]) {
    const env = installProject({ language, config });
    try {
      await assert.doesNotReject(exportJSON());
      assert.deepEqual(env.saved, []);
      assert.deepEqual(env.alerts, [createTextDictionary()[language].projectExportFailed]);
      assert.equal(env.errors.length, 1);
      assert.match(String(env.errors[0][0]), /^\[Export\]/);
    } finally {
      env.restore();
    }
  }
});

test('a million-character name is offered cut to 255 bytes, and the file holds the whole name', async () => {
  const name = '新'.repeat(1000000);
  const env = installProject();
  try {
    env.state.config.name = name;
    await exportJSON();
    const [{ data, name: fileName }] = env.saved;
    assert.ok(new TextEncoder().encode(fileName).length <= 255, fileName.length);
    assert.equal(fileName, `arcanix_${'新'.repeat(80)}.json`); // 8 + 80 × 3 + 5 bytes
    assert.equal(JSON.parse(data).name, name);
  } finally {
    env.restore();
  }
});
