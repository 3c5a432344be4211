// The layer list in the whole page: the tree it shows, selection by click, the row buttons,
// folding and renaming a circle in place.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openPage, countLitPixels } from '../support/browser.js';

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

const band = (id, extra = {}) => ({
  id,
  type: 'Ring',
  style: 'Band',
  params: { innerRadius: 0.6, outerRadius: 0.9, opacity: 0.8 },
  ...extra,
});
const polygon = (id, extra = {}) => ({ id, type: 'Shape', style: 'Polygon', params: { radius: 0.5, sides: 5 }, ...extra });
const circle = (id, children, extra = {}) => ({ id, type: 'Group', style: 'Container', children, ...extra });

// Two circles: the first named, with a ring holding a child (and an entry that is no layer),
// the second with a layer stored without `visible`.
const TWO_CIRCLES = {
  type: 'custom',
  name: 'test',
  layers: [
    circle('arcanix-1', [band('ring-a', { visible: true, children: [polygon('shape-a'), 'junk'] }), polygon('shape-b')], {
      displayName: '  Sun  ',
    }),
    circle('arcanix-2', [band('ring-c')]),
  ],
};

// Opens the editor with `config` as the autosave, so the page starts on it.
async function openEditor(config = TWO_CIRCLES) {
  const page = await openPage(browser, `${server.url}/`, {
    init: `localStorage.setItem('lumivex-autosave-nivo', ${JSON.stringify(JSON.stringify(config))});`,
  });
  await page.waitForFunction(() => window.__lumivex, null, { timeout: 60000 });
  return page;
}

// The list as a person reads it: per row its kind, icon, fold mark, name, selection and
// whether it sits in a folded block.
const readList = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('#layer-panel-body .lp-ax-header, #layer-panel-body .lp-child-row')].map((row) => ({
      row: row.classList.contains('lp-ax-header') ? 'circle' : 'layer',
      icon: row.querySelector('.lp-type-icon').textContent,
      fold: row.querySelector('.lp-collapse-btn').textContent,
      name: row.querySelector('.lp-layer-name').textContent,
      selected: row.classList.contains('selected'),
      hidden: row.closest('.collapsed') !== null,
    })),
  );

const rowOf = (page, name) =>
  page.locator('#layer-panel-body .lp-ax-header, #layer-panel-body .lp-child-row').filter({
    has: page.locator('.lp-layer-name', { hasText: new RegExp(`^${name}$`) }),
  });

const buttonOf = (page, name, symbol) => rowOf(page, name).locator('.lp-icon-btn', { hasText: symbol });

const read = (page) =>
  page.evaluate(() => {
    const { state, history, viewer } = window.__lumivex;
    return {
      config: state.config,
      selected: state._selectedLayerId,
      autosave: JSON.parse(localStorage.getItem('lumivex-autosave-nivo')),
      undo: history.undoList.length,
      rootId: viewer.currentCircle?.uuid,
    };
  });

test('the list shows every circle with its layers nested below, icons and fold marks', async () => {
  const page = await openEditor();
  assert.deepEqual(await readList(page), [
    { row: 'circle', icon: '◎', fold: '▼', name: 'Sun', selected: false, hidden: false },
    { row: 'layer', icon: '◉', fold: '▼', name: 'ring-a', selected: false, hidden: false },
    { row: 'layer', icon: '⬡', fold: '', name: 'shape-a', selected: false, hidden: false },
    { row: 'layer', icon: '⬡', fold: '', name: 'shape-b', selected: false, hidden: false },
    { row: 'circle', icon: '◎', fold: '▼', name: 'arcanix-2', selected: false, hidden: false },
    { row: 'layer', icon: '◌', fold: '', name: 'ring-c', selected: false, hidden: false },
  ]);
  const blocks = await page.evaluate(() => ({
    title: document.getElementById('layer-panel-title').textContent,
    children: document.querySelectorAll('#layer-panel-body .lp-children').length,
    grandchildren: document.querySelectorAll('#layer-panel-body .lp-grandchildren').length,
    tooltips: [...document.querySelectorAll('#layer-panel-body .lp-ax-header')[0].querySelectorAll('.lp-icon-btn')].map(
      (b) => [b.textContent, b.title, b.className],
    ),
  }));
  assert.deepEqual(blocks, {
    title: 'レイヤー',
    children: 2,
    grandchildren: 1,
    tooltips: [
      ['👁', '表示', 'lp-icon-btn'],
      ['▲', '上へ移動', 'lp-icon-btn'],
      ['▼', '下へ移動', 'lp-icon-btn'],
      ['📋', 'レイヤーを複製', 'lp-icon-btn'],
      ['×', 'このレイヤーを削除', 'lp-icon-btn del'],
    ],
  });
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a click on a row selects its layer and a second click clears the selection', async () => {
  const page = await openEditor();
  await rowOf(page, 'shape-a').click();
  assert.equal((await read(page)).selected, 'shape-a');
  let list = await readList(page);
  assert.deepEqual(list.filter((r) => r.selected).map((r) => r.name), ['shape-a']);

  await rowOf(page, 'Sun').click();
  assert.equal((await read(page)).selected, 'arcanix-1');
  await rowOf(page, 'Sun').click();
  assert.equal((await read(page)).selected, null);
  list = await readList(page);
  assert.equal(list.some((r) => r.selected), false);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the eye hides a layer stored without a visibility flag, rebuilds, and shows it again', async () => {
  const page = await openEditor({ type: 'custom', name: 'eye', layers: [circle('arcanix-1', [band('ring-c')])] });
  const litBefore = await countLitPixels(page, '#viewer-panel canvas');
  const before = await read(page);
  await buttonOf(page, 'ring-c', '👁').click();
  const hidden = await read(page);
  assert.equal(hidden.config.layers[0].children[0].visible, false);
  assert.equal(hidden.autosave.layers[0].children[0].visible, false);
  assert.notEqual(hidden.rootId, before.rootId, 'the scene graph was rebuilt');
  assert.equal(hidden.undo, before.undo + 1);
  const eye = buttonOf(page, 'ring-c', '🚫');
  assert.equal(await eye.getAttribute('class'), 'lp-icon-btn vis-off');
  assert.ok((await countLitPixels(page, '#viewer-panel canvas')) < litBefore / 2, 'the ring is no longer drawn');

  await eye.click();
  assert.equal((await read(page)).config.layers[0].children[0].visible, true);
  assert.equal(await buttonOf(page, 'ring-c', '👁').getAttribute('class'), 'lp-icon-btn');
  assert.equal((await read(page)).selected, null, 'a button press does not select its row');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the eye leaves the open folder in place and its Visible box shows the state; a click on the box shows the layer again', async () => {
  const page = await openEditor({ type: 'custom', name: 'eye', layers: [circle('arcanix-1', [band('ring-c')])] });
  await rowOf(page, 'ring-c').click();
  await page.locator('#gui-container .lil-gui .title', { hasText: 'Ring: ring-c' }).click();
  const box = page
    .locator('#gui-container .controller')
    .filter({ has: page.locator('.name', { hasText: /^表示$/ }) })
    .locator('input[type=checkbox]');
  await box.evaluate((input) => (input.dataset.drawnBefore = 'yes'));
  await buttonOf(page, 'ring-c', '👁').click();
  const hidden = await read(page);
  assert.equal(hidden.config.layers[0].children[0].visible, false);
  assert.equal(await box.getAttribute('data-drawn-before'), 'yes', 'the folder was not rebuilt');
  assert.equal(await box.isChecked(), false);

  await box.click();
  const shown = await read(page);
  assert.equal(shown.config.layers[0].children[0].visible, true);
  assert.equal(shown.undo, hidden.undo + 1);
  assert.equal(await box.isChecked(), true);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('move, duplicate and delete edit the tree, rebuild and redraw the list', async () => {
  const page = await openEditor();
  const names = async () => (await readList(page)).map((r) => r.name);

  await buttonOf(page, 'shape-b', '▲').click();
  assert.deepEqual(await names(), ['Sun', 'shape-b', 'ring-a', 'shape-a', 'arcanix-2', 'ring-c']);
  assert.deepEqual((await read(page)).autosave.layers[0].children.map((c) => c.id), ['shape-b', 'ring-a']);
  await buttonOf(page, 'shape-b', '▲').click();
  assert.deepEqual(await names(), ['Sun', 'shape-b', 'ring-a', 'shape-a', 'arcanix-2', 'ring-c'], 'the first stays first');
  await buttonOf(page, 'Sun', '▼').click();
  assert.deepEqual(await names(), ['arcanix-2', 'ring-c', 'Sun', 'shape-b', 'ring-a', 'shape-a']);

  await buttonOf(page, 'Sun', '📋').click();
  const afterCopy = await read(page);
  const copy = afterCopy.config.layers[2];
  const suffix = copy.id.slice('arcanix-1'.length);
  assert.match(suffix, /^_copy_[0-9a-z]{4}$/);
  assert.deepEqual(
    [copy.children[0].id, copy.children[1].id, copy.children[1].children[0].id],
    [`shape-b${suffix}`, `ring-a${suffix}`, `shape-a${suffix}`],
  );
  assert.deepEqual((await names()).slice(0, 6), ['arcanix-2', 'ring-c', 'Sun', 'shape-b', 'ring-a', 'shape-a']);
  assert.deepEqual((await names()).slice(6), ['Sun', `shape-b${suffix}`, `ring-a${suffix}`, `shape-a${suffix}`]);
  assert.equal(afterCopy.autosave.layers.length, 3);

  await buttonOf(page, `ring-a${suffix}`, '×').click();
  assert.deepEqual((await names()).slice(6), ['Sun', `shape-b${suffix}`]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('deleting the selected circle clears the selection; deleting another entry keeps it', async () => {
  const page = await openEditor();
  await rowOf(page, 'ring-c').click();
  await buttonOf(page, 'shape-b', '×').click();
  let seen = await read(page);
  assert.equal(seen.selected, 'ring-c');
  assert.deepEqual(seen.autosave.layers[0].children.map((c) => c.id), ['ring-a']);

  await buttonOf(page, 'arcanix-2', '×').click();
  seen = await read(page);
  assert.equal(seen.selected, null, 'the removed circle held the selection');
  assert.deepEqual(seen.config.layers.map((c) => c.id), ['arcanix-1']);
  const params = await page.evaluate(() => {
    const folder = document.querySelector('#gui-container .lil-gui .lil-gui');
    return { closed: folder.classList.contains('closed'), folders: folder.querySelectorAll('.lil-gui').length };
  });
  assert.deepEqual(params, { closed: true, folders: 0 }, 'the parameter folder is empty and closed');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('folding hides a children block but keeps its header; an entry without children has no fold', async () => {
  const page = await openEditor();
  await rowOf(page, 'Sun').locator('.lp-collapse-btn').click();
  let list = await readList(page);
  assert.deepEqual(list.filter((r) => r.hidden).map((r) => r.name), ['ring-a', 'shape-a', 'shape-b']);
  assert.equal(list[0].fold, '▶');
  assert.equal((await read(page)).selected, null, 'the fold toggle does not select');

  await rowOf(page, 'Sun').locator('.lp-collapse-btn').click();
  list = await readList(page);
  assert.equal(list.some((r) => r.hidden), false);

  // The empty toggle has no size to aim at; the click is dispatched on it.
  await rowOf(page, 'shape-b').locator('.lp-collapse-btn').dispatchEvent('click');
  assert.equal((await read(page)).selected, null, 'an empty fold toggle does nothing');
  assert.deepEqual(await readList(page), list);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('renaming a circle writes the autosave and one undo step without a rebuild', async () => {
  const page = await openEditor();
  const before = await read(page);
  await rowOf(page, 'Sun').locator('.lp-layer-name').dblclick();
  const field = page.locator('#layer-panel-body input');
  assert.equal(await field.inputValue(), 'Sun');
  assert.equal(await field.evaluate((el) => el === document.activeElement), true);
  await field.fill('Moon');
  await field.press('Enter');
  const after = await read(page);
  assert.equal(after.config.layers[0].displayName, 'Moon');
  assert.equal(after.autosave.layers[0].displayName, 'Moon');
  assert.equal(after.undo, before.undo + 1);
  assert.equal(after.rootId, before.rootId, 'the scene graph is kept');
  assert.equal(after.selected, 'arcanix-1', 'the first click of the double click selected the circle');
  assert.equal((await readList(page))[0].name, 'Moon');

  // Ctrl+Z undoes the rename like any other edit.
  await page.keyboard.press('Control+z');
  assert.equal((await readList(page))[0].name, 'Sun');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a rename to spaces, to the same name or cancelled with Escape changes nothing', async () => {
  const page = await openEditor();
  const before = await read(page);
  const attempts = [
    ['   ', 'Enter'],
    ['Sun', 'Enter'],
    ['Other', 'Escape'],
  ];
  for (const [text, key] of attempts) {
    await rowOf(page, 'Sun').locator('.lp-layer-name').dblclick();
    const field = page.locator('#layer-panel-body input');
    await field.fill(text);
    await field.press(key);
    assert.equal(await page.locator('#layer-panel-body input').count(), 0, `${key} ends the editing`);
  }
  const after = await read(page);
  assert.equal(after.config.layers[0].displayName, '  Sun  ');
  assert.equal(after.undo, before.undo);
  assert.equal((await readList(page))[0].name, 'Sun');

  // Leaving the field commits.
  await rowOf(page, 'Sun').locator('.lp-layer-name').dblclick();
  await page.locator('#layer-panel-body input').fill('Star');
  await page.locator('#layer-panel-title').click();
  assert.equal((await read(page)).config.layers[0].displayName, 'Star');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a document without circles is gathered into one when the list is drawn; no layers show the message', async () => {
  const page = await openEditor();
  await page.evaluate(() => {
    window.__lumivex.state.config.layers = [{ id: 'loose', type: 'Ring', style: 'Band', params: {} }];
  });
  // The fold toggle redraws the list from the current document.
  await rowOf(page, 'Sun').locator('.lp-collapse-btn').click();
  const list = await readList(page);
  assert.deepEqual(list.map((r) => [r.row, r.name]), [
    ['circle', 'arcanix-1'],
    ['layer', 'loose'],
  ]);

  await page.evaluate(() => {
    window.__lumivex.state.config.layers = [];
  });
  await rowOf(page, 'arcanix-1').locator('.lp-collapse-btn').click();
  assert.equal(await page.locator('#layer-panel-body .lp-empty').textContent(), 'レイヤーがありません。アルカニクスを追加してください。');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

const INHERITED_NAMES = ['valueOf', 'hasOwnProperty', 'isPrototypeOf', '__proto__', 'constructor', 'toString'];

test('layers typed or named by inherited names show the default icon, select and fold like any other', async () => {
  const page = await openEditor({
    type: 'custom',
    name: 'proto',
    layers: [
      circle(
        'arcanix-1',
        INHERITED_NAMES.map((name) => ({ id: name, type: name, params: {}, children: [polygon(`${name}-child`)] })),
      ),
    ],
  });
  const rows = await readList(page);
  assert.deepEqual(
    rows.filter((r) => INHERITED_NAMES.includes(r.name)).map((r) => [r.name, r.icon, r.fold]),
    INHERITED_NAMES.map((name) => [name, '◌', '▼']),
  );
  for (const name of INHERITED_NAMES) {
    await rowOf(page, name).click();
    assert.equal((await read(page)).selected, name);
    const list = await readList(page);
    assert.equal(list.length, rows.length, `${name}: the list still shows every layer`);
    assert.deepEqual(list.filter((r) => r.selected).map((r) => r.name), [name]);
    await rowOf(page, name).locator('.lp-collapse-btn').click();
    const folded = await readList(page);
    assert.equal(folded.find((r) => r.name === name).fold, '▶', `${name} folds`);
    assert.equal(folded.find((r) => r.name === `${name}-child`).hidden, true, `${name} hides its child`);
  }
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// Two circles "c" and, in the first, two sibling rings "d" (files and older documents have them).
const TWINS = {
  type: 'custom',
  name: 'twins',
  layers: [
    circle('c', [band('d', { displayName: 'first' }), band('d', { params: { innerRadius: 0.2, outerRadius: 0.3 } })], {
      displayName: 'one',
    }),
    circle('c', [band('e')], { displayName: 'two' }),
  ],
};

const nth = (page, selector, index) => page.locator(`#layer-panel-body ${selector}`).nth(index);

test('with two rows of one id, every row action acts on the record its row was drawn for', async () => {
  const page = await openEditor(TWINS);
  const doc = async () => (await read(page)).config.layers;

  // Selecting the second "d" marks only its row and opens its own folder.
  await nth(page, '.lp-child-row', 1).click();
  let list = await readList(page);
  assert.deepEqual(list.map((r) => r.selected), [false, false, true, false, false]);
  const outer = await page.evaluate(() => {
    const controller = [...document.querySelectorAll('#gui-container .controller')].find(
      (c) => c.querySelector('.name')?.textContent === 'outerRadius',
    );
    return controller?.querySelector('input')?.value;
  });
  assert.equal(outer, '0.3', 'the folder shows the second record');
  // Selecting the first "d" moves the mark; a second click on it clears the selection.
  await nth(page, '.lp-child-row', 0).click();
  assert.deepEqual((await readList(page)).map((r) => r.selected), [false, true, false, false, false]);
  await nth(page, '.lp-child-row', 0).click();
  assert.deepEqual((await readList(page)).map((r) => r.selected), [false, false, false, false, false]);

  // The second circle "c": select, move up, copy and delete act on it.
  await nth(page, '.lp-ax-header', 1).click();
  assert.deepEqual((await readList(page)).map((r) => r.selected), [false, false, false, true, false]);
  await nth(page, '.lp-ax-header', 1).locator('.lp-icon-btn', { hasText: '▲' }).click();
  assert.deepEqual((await doc()).map((c) => c.displayName), ['two', 'one']);
  list = await readList(page);
  assert.deepEqual(list.map((r) => [r.name, r.selected]), [
    ['two', true],
    ['e', false],
    ['one', false],
    ['d', false],
    ['d', false],
  ]);
  await nth(page, '.lp-ax-header', 1).locator('.lp-icon-btn', { hasText: '📋' }).click();
  assert.deepEqual((await doc()).map((c) => c.displayName), ['two', 'one', 'one']);
  assert.match((await doc())[2].id, /^c_copy_/);

  // Deleting the second "d" of the circle "one" leaves the first one and the selection.
  await nth(page, '.lp-child-row', 2).locator('.lp-icon-btn', { hasText: '×' }).click();
  const one = (await doc())[1];
  assert.deepEqual(one.children.map((d) => d.displayName ?? null), ['first']);
  assert.equal((await read(page)).selected, 'c');
  assert.deepEqual((await readList(page)).filter((r) => r.selected).map((r) => r.name), ['two']);

  // The eye of the remaining "d" hides that record.
  await nth(page, '.lp-child-row', 1).locator('.lp-icon-btn', { hasText: '👁' }).click();
  assert.deepEqual((await doc())[1].children.map((d) => d.visible), [false]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('moving the second of two sibling rows of one id moves that record', async () => {
  const page = await openEditor(TWINS);
  await nth(page, '.lp-child-row', 1).locator('.lp-icon-btn', { hasText: '▲' }).click();
  const children = (await read(page)).config.layers[0].children;
  assert.deepEqual(children.map((d) => d.displayName ?? null), [null, 'first']);
  await nth(page, '.lp-child-row', 0).locator('.lp-icon-btn', { hasText: '📋' }).click();
  const copied = (await read(page)).config.layers[0].children;
  assert.deepEqual(copied.map((d) => d.displayName ?? null), [null, null, 'first']);
  assert.match(copied[1].id, /^d_copy_/);
  // Renaming the second circle "c" names that one.
  await nth(page, '.lp-ax-header', 1).locator('.lp-layer-name').dblclick();
  await page.locator('#layer-panel-body input').fill('renamed');
  await page.locator('#layer-panel-body input').press('Enter');
  assert.deepEqual((await read(page)).config.layers.map((c) => c.displayName), ['one', 'renamed']);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// Thirty rings, each holding the next, as the Ring's add-child button makes them.
function ringChain(depth) {
  let inner = null;
  for (let level = depth; level >= 1; level -= 1) {
    inner = band(`ring-${level}`, { visible: true, children: inner ? [inner] : [] });
  }
  return { type: 'custom', name: 'chain', layers: [circle('arcanix-1', [inner])] };
}

const geometryOf = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('#layer-panel-body .lp-child-row')].map((row) => {
      const name = row.querySelector('.lp-layer-name');
      return { name: name.textContent, left: Math.round(row.querySelector('.lp-type-icon').getBoundingClientRect().left), width: name.getBoundingClientRect().width };
    }),
  );

test('a chain of thirty rings has a row for every ring: indentation stops, names keep room, the deepest selects and folds', async () => {
  const page = await openEditor(ringChain(30));
  const rings = Array.from({ length: 30 }, (_, i) => `ring-${i + 1}`);
  const list = await readList(page);
  assert.deepEqual(list.map((r) => r.name), ['arcanix-1', ...rings]);
  assert.equal(list.some((r) => r.hidden), false);
  const rows = await geometryOf(page);
  for (const { name, width } of rows) assert.ok(width >= 20, `${name} has ${width}px for its name`);
  const lefts = rows.map((r) => r.left);
  for (let i = 1; i < lefts.length; i += 1) assert.ok(lefts[i] >= lefts[i - 1], `${rows[i].name} is not left of its parent`);
  assert.equal(new Set(lefts.slice(4)).size, 1, 'the rows below the indented levels share one indentation');
  assert.ok(lefts[3] < lefts[4], 'the indented levels indent');

  // On its name: the row's middle may lie on its (unseen until hovered) buttons.
  await rowOf(page, 'ring-30').locator('.lp-layer-name').click();
  assert.equal((await read(page)).selected, 'ring-30');
  assert.deepEqual((await readList(page)).filter((r) => r.selected).map((r) => r.name), ['ring-30']);

  for (const folded of [3, 20]) {
    await rowOf(page, `ring-${folded}`).locator('.lp-collapse-btn').click();
    const hidden = (await readList(page)).filter((r) => r.hidden).map((r) => r.name);
    assert.deepEqual(hidden, rings.slice(folded), `ring-${folded} folds everything below it`);
    await rowOf(page, `ring-${folded}`).locator('.lp-collapse-btn').click();
    assert.equal((await readList(page)).some((r) => r.hidden), false, `ring-${folded} unfolds`);
  }
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
