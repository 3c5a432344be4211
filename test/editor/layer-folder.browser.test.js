// The folder of a drawable layer: title and key, fill-ins, colour controls, delete, children.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  useFoldersPage,
  circleWith,
  load,
  layer,
  calls,
  clearCalls,
  set,
  press,
  control,
  labelsIn,
  describe,
} from './support/folders-page.js';
import { nestedChain } from '../support/nested-chain.js';

const ctx = useFoldersPage();
const state = () => ctx.page.evaluate(() => window.folders.state.config);

test('a layer folder is titled by type and id, keyed by its path, and starts closed', async () => {
  await load(ctx.page, circleWith([{ id: 'r', type: 'Ring', style: 'Band', params: {} }]), 'r');
  const folders = (await describe(ctx.page)).folders;
  assert.deepEqual(folders[0], { path: 'Ring: r', open: false, key: 'layers/r' });
  const keys = folders.map((f) => f.key);
  assert.deepEqual(keys, ['layers/r', 'layers/r/params', 'layers/r/transform', 'layers/r/animation', 'layers/r/children']);
  assert.equal(folders.at(-1).path, 'Ring: r > Layers (children)');
});

test('the controls of a layer folder come in their order', async () => {
  await load(ctx.page, circleWith([{ id: 'e', type: 'Effect', style: 'Core', params: {}, color: '#123456' }]), 'e');
  assert.deepEqual(await labelsIn(ctx.page, 'Effect: e'), [
    'Visible',
    'Color Role',
    'Use Custom Color',
    'Layer Color',
    'Effect Type',
    'Enable Mask',
    'Mask Mode',
    'Radial Repeat',
    'Delete This Layer',
  ]);
});

test('missing fields are written before the controls are bound, without a rebuild', async () => {
  await load(ctx.page, circleWith([{ id: 's', type: 'Shape', style: 'Circle', params: {}, role: 'odd', maskEnabled: 'no' }]), 's');
  const record = await layer(ctx.page);
  assert.deepEqual(
    [record.visible, record.role, record.useCustomColor, 'color' in record, record.maskEnabled, record.maskMode],
    [true, 'main', false, false, false, 'exclude'],
  );
  assert.equal((await control(ctx.page, 'Shape: s', 'Visible')).value, true);
  assert.deepEqual(await calls(ctx.page), []);
});

test('a stored colour turns the own colour on; an own colour without one takes the role colour', async () => {
  await load(ctx.page, circleWith([{ id: 'a', type: 'Ring', style: 'Band', color: '#abcdef' }]), 'a');
  assert.equal((await layer(ctx.page)).useCustomColor, true);
  await load(ctx.page, circleWith([{ id: 'b', type: 'Ring', style: 'Band', role: 'sub', useCustomColor: true }]), 'b');
  assert.equal((await layer(ctx.page)).color, '#ff00ff');
  await load(ctx.page, circleWith([{ id: 'c', type: 'Ring', style: 'Band', useCustomColor: true, color: '' }]), 'c');
  assert.equal((await layer(ctx.page)).color, '#00ffff');
});

test('switching the own colour on for a sub layer gives it magenta; off removes the colour', async () => {
  await load(ctx.page, circleWith([{ id: 'r', type: 'Ring', style: 'Band', role: 'sub' }]), 'r');
  assert.equal((await labelsIn(ctx.page, 'Ring: r')).includes('Layer Color'), false);
  await set(ctx.page, 'Ring: r', 'Use Custom Color', true);
  assert.equal((await layer(ctx.page)).color, '#ff00ff');
  assert.equal((await control(ctx.page, 'Ring: r', 'Layer Color')).value, '#ff00ff');
  await set(ctx.page, 'Ring: r', 'Use Custom Color', false);
  assert.equal('color' in (await layer(ctx.page)), false);
  assert.equal((await labelsIn(ctx.page, 'Ring: r')).includes('Layer Color'), false);
  assert.deepEqual(await calls(ctx.page), ['rebuild', 'updateLayersGUI', 'rebuild', 'updateLayersGUI']);
});

test('visibility and role edits rebuild only', async () => {
  await load(ctx.page, circleWith([{ id: 'r', type: 'Ring', style: 'Band' }]), 'r');
  await set(ctx.page, 'Ring: r', 'Visible', false);
  await set(ctx.page, 'Ring: r', 'Color Role', 'sub');
  const record = await layer(ctx.page);
  assert.deepEqual([record.visible, record.role], [false, 'sub']);
  assert.deepEqual(await calls(ctx.page), ['rebuild', 'rebuild']);
});

test('an effect or rune without children has no children folder; with children it lists them without an add button', async () => {
  for (const type of ['Effect', 'Rune']) {
    await load(ctx.page, circleWith([{ id: 'x', type, params: {} }]), 'x');
    assert.equal((await describe(ctx.page)).folders.some((f) => f.path.endsWith('(children)')), false, type);
  }
  await load(ctx.page, circleWith([{ id: 'x', type: 'Effect', style: 'Core', children: [{ id: 'k', type: 'Ring', style: 'Band' }] }]), 'x');
  const folders = (await describe(ctx.page)).folders;
  assert.ok(folders.some((f) => f.path === 'Effect: x > Layers (children) > Ring: k' && f.key === 'layers/x/children/k'));
  assert.deepEqual(await labelsIn(ctx.page, 'Effect: x > Layers (children)'), []);
});

test('adding a child through a layer folder appends the chosen kind; the choice returns to Effect', async () => {
  await load(ctx.page, circleWith([{ id: 'r', type: 'Ring', style: 'Band' }]), 'r');
  const choice = await control(ctx.page, 'Ring: r > Layers (children)', 'Layer Type');
  assert.deepEqual([choice.value, choice.options], ['Effect', ['Ring', 'Shape', 'Text Pattern', 'Effect']]);
  await set(ctx.page, 'Ring: r > Layers (children)', 'Layer Type', 'Rune');
  await press(ctx.page, 'Ring: r > Layers (children)', 'Add Layer');
  const record = await layer(ctx.page);
  assert.equal(record.children.length, 1);
  assert.deepEqual([record.children[0].type, record.children[0].style], ['Rune', 'Ring']);
  assert.deepEqual(await calls(ctx.page), ['rebuild', 'updateLayersGUI']);
  assert.equal((await control(ctx.page, 'Ring: r > Layers (children)', 'Layer Type')).value, 'Effect');
  const child = record.children[0].id;
  assert.ok((await describe(ctx.page)).folders.some((f) => f.path === `Ring: r > Layers (children) > Rune: ${child}`));
});

test('the delete button removes the layer from its holding array, then rebuilds and refreshes', async () => {
  await load(
    ctx.page,
    circleWith([{ id: 'p', type: 'Shape', style: 'Circle', children: [{ id: 'k', type: 'Effect', style: 'Core' }, { id: 'm', type: 'Effect', style: 'Core' }] }]),
    'p',
  );
  await press(ctx.page, 'Shape: p > Layers (children) > Effect: k', 'Delete This Layer');
  assert.deepEqual(await calls(ctx.page), ['remove:k', 'rebuild', 'updateLayersGUI']);
  const config = await state();
  assert.deepEqual(config.layers[0].children[0].children.map((c) => c.id), ['m']);
});

test('a folder the user opened is open again after a refresh', async () => {
  await load(ctx.page, circleWith([{ id: 'r', type: 'Ring', style: 'Band', params: {} }]), 'r');
  await ctx.page.evaluate(() => {
    window.folders.setFolderOpen('Ring: r', true);
    window.folders.setFolderOpen('Ring: r > Params', true);
  });
  await clearCalls(ctx.page);
  await set(ctx.page, 'Ring: r > Params', 'Dashed', true);
  const folders = (await describe(ctx.page)).folders;
  const open = Object.fromEntries(folders.map((f) => [f.key, f.open]));
  assert.equal(open['layers/r'], true);
  assert.equal(open['layers/r/params'], true);
  assert.equal(open['layers/r/animation'], false);
  assert.deepEqual(ctx.page.errors, []);
});

test('the folder of every layer of every built-in preset builds without an error', async () => {
  const { BUILTIN_PRESETS, flattenLayers, normalizeConfigArcanixs } = await import('../../web/model/index.js');
  for (const [key, preset] of Object.entries(BUILTIN_PRESETS)) {
    const config = JSON.parse(JSON.stringify(preset));
    const ids = [...new Set(flattenLayers(normalizeConfigArcanixs(JSON.parse(JSON.stringify(preset))).layers).map((l) => l.id))];
    for (const id of ids) {
      await load(ctx.page, config, id);
      const { folders } = await describe(ctx.page);
      assert.ok(folders.length > 0, `${key} ${id}`);
    }
    assert.deepEqual(await calls(ctx.page), [], `${key}: building alone never rebuilds`);
  }
  assert.deepEqual(ctx.page.errors, []);
});

test('a layer typed by a name every object inherits gets the generic panel', async () => {
  for (const type of ['valueOf', 'hasOwnProperty', 'isPrototypeOf', '__proto__', 'constructor', 'toString']) {
    await load(ctx.page, circleWith([{ id: 'p', type, params: { level: 1 }, children: [{ id: 'q', type: 'Ring' }] }]), 'p');
    const { folders } = await describe(ctx.page);
    assert.deepEqual(
      folders.map((f) => f.path),
      [
        `${type}: p`,
        `${type}: p > Params`,
        `${type}: p > Transform`,
        `${type}: p > Animation`,
        `${type}: p > Layers (children)`,
        `${type}: p > Layers (children) > Ring: q`,
        `${type}: p > Layers (children) > Ring: q > Transform`,
        `${type}: p > Layers (children) > Ring: q > Animation`,
        `${type}: p > Layers (children) > Ring: q > Layers (children)`,
      ],
      type,
    );
    assert.deepEqual(await labelsIn(ctx.page, `${type}: p > Params`), ['level'], type);
    assert.equal((await labelsIn(ctx.page, `${type}: p`)).includes('Radial Repeat'), true, type);
  }
});

test('a folder builds eight levels of child folders and says that deeper ones are not shown', async () => {
  const chain = nestedChain(12, (level) => ({ id: `s${level}`, type: 'Shape', style: 'Circle', params: {} }));
  await load(ctx.page, circleWith([chain]), 's1');
  const { folders } = await describe(ctx.page);
  const layerFolders = folders.filter((f) => /^Shape: s\d+$/.test(f.path.split(' > ').at(-1)));
  assert.deepEqual(
    layerFolders.map((f) => f.path.split(' > ').at(-1)),
    Array.from({ length: 8 }, (_, i) => `Shape: s${i + 1}`),
  );
  const notes = await ctx.page.evaluate(() => [...document.querySelectorAll('#panel .lp-depth-note')].map((n) => n.textContent));
  assert.deepEqual(notes, ['Deeper levels are not shown here.']);
  assert.equal((await layer(ctx.page)).children[0].children[0].id, 's3', 'the document is left whole');
});
