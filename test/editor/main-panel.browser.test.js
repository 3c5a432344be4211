// The main panel in the whole page: its layer actions, the parameter folder that follows the
// selection, folders that stay open or closed across refreshes, and the refresh that drops a
// selection whose layer is gone.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openPage } from '../support/browser.js';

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

const band = (id, extra = {}) => ({ id, type: 'Ring', style: 'Band', params: { innerRadius: 0.6, outerRadius: 0.9 }, ...extra });
const polygon = (id) => ({ id, type: 'Shape', style: 'Polygon', params: { radius: 0.5, sides: 5 } });
const circle = (id, children, extra = {}) => ({ id, type: 'Group', style: 'Container', children, ...extra });

const DOCUMENT = {
  type: 'custom',
  name: 'panel',
  layers: [
    circle('arcanix-1', [band('ring-a', { children: [polygon('shape-a')] }), polygon('shape-b')], { displayName: 'Sun' }),
    circle('arcanix-2', [band('ring-c')]),
  ],
};

async function openEditor(config = DOCUMENT) {
  const page = await openPage(browser, `${server.url}/`, {
    init: `localStorage.setItem('lumivex-autosave-nivo', ${JSON.stringify(JSON.stringify(config))});`,
  });
  await page.waitForFunction(() => window.__lumivex, null, { timeout: 60000 });
  return page;
}

const rowOf = (page, name) =>
  page.locator('#layer-panel-body .lp-ax-header, #layer-panel-body .lp-child-row').filter({
    has: page.locator('.lp-layer-name', { hasText: new RegExp(`^${name}$`) }),
  });

const buttonOf = (page, name, symbol) => rowOf(page, name).locator('.lp-icon-btn', { hasText: symbol });

// The parameter folder: whether it is open, and the tree of folders in it as
// [title, open, [children]] (only folders, in order).
const readParams = (page) =>
  page.evaluate(() => {
    const root = document.querySelector('#gui-container > .lil-gui');
    const params = root.querySelector(':scope > .children > .lil-gui');
    const tree = (folder) =>
      [...folder.querySelectorAll(':scope > .children > .lil-gui')].map((child) => [
        child.querySelector(':scope > .title').textContent,
        !child.classList.contains('closed'),
        tree(child),
      ]);
    return { open: !params.classList.contains('closed'), folders: tree(params) };
  });

// Clicks a folder title given by its path of titles below the parameter folder.
async function toggleFolder(page, ...titles) {
  const handle = await page.evaluateHandle((path) => {
    let folder = document.querySelector('#gui-container > .lil-gui > .children > .lil-gui');
    for (const title of path) {
      folder = [...folder.querySelectorAll(':scope > .children > .lil-gui')].find(
        (child) => child.querySelector(':scope > .title').textContent === title,
      );
    }
    return folder.querySelector(':scope > .title');
  }, titles);
  await handle.asElement().click();
}

const folderOpen = (params, ...titles) => {
  let entries = params.folders;
  let found;
  for (const title of titles) {
    found = entries.find(([name]) => name === title);
    if (!found) return undefined;
    entries = found[2];
  }
  return found[1];
};

test('the panel holds a closed parameter folder and the layer actions in order', async () => {
  const page = await openEditor();
  const seen = await page.evaluate(() => {
    const root = document.querySelector('#gui-container > .lil-gui');
    const [params, actions] = root.querySelectorAll(':scope > .children > .lil-gui');
    const slider = actions.querySelector('.controller.number input');
    return {
      title: root.querySelector(':scope > .title').textContent,
      inContainer: root.parentElement.id,
      width: root.style.width,
      params: [params.querySelector('.title').textContent, params.classList.contains('closed')],
      actions: [actions.querySelector('.title').textContent, actions.classList.contains('closed')],
      controls: [...actions.querySelectorAll('.controller .name')].map((n) => n.textContent),
      spacing: slider.value,
    };
  });
  assert.deepEqual(seen, {
    title: 'ルミヴェクス NIVO',
    inContainer: 'gui-container',
    width: '100%',
    params: ['パラメータ', true],
    actions: ['アルカニクス操作', false],
    controls: ['アルカニクスを追加', '縦に等間隔配置', '段間隔', 'イントロ再生', 'ドラッグ移動モード'],
    spacing: '1.5',
  });
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a selection opens the parameter folder with the layer folder closed; a second click empties it', async () => {
  const page = await openEditor();
  await rowOf(page, 'shape-b').click();
  let params = await readParams(page);
  assert.equal(params.open, true);
  assert.deepEqual(params.folders.map(([title, open]) => [title, open]), [['Shape: shape-b', false]]);
  const highlighted = await page.evaluate(
    () => new Promise((done) => requestAnimationFrame(() => done(window.__lumivex.viewer.highlight?.visible === true))),
  );
  assert.equal(highlighted, true);

  await rowOf(page, 'shape-b').click();
  params = await readParams(page);
  assert.deepEqual(params, { open: false, folders: [] });
  assert.equal(await page.evaluate(() => window.__lumivex.viewer.highlight?.visible ?? false), false);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('folders keep their open or closed state across refreshes of the panels', async () => {
  const page = await openEditor();
  await rowOf(page, 'Sun').click();
  await toggleFolder(page, 'Arcanix: Sun');
  await toggleFolder(page, 'Arcanix: Sun', 'レイヤー (children)');
  await toggleFolder(page, 'Arcanix: Sun', 'レイヤー (children)', 'Ring: ring-a');
  // A move rebuilds and refreshes both panels.
  await buttonOf(page, 'shape-b', '▲').click();
  let params = await readParams(page);
  assert.equal(folderOpen(params, 'Arcanix: Sun'), true);
  assert.equal(folderOpen(params, 'Arcanix: Sun', 'レイヤー (children)'), true);
  assert.equal(folderOpen(params, 'Arcanix: Sun', 'レイヤー (children)', 'Ring: ring-a'), true);
  assert.equal(folderOpen(params, 'Arcanix: Sun', 'レイヤー (children)', 'Shape: shape-b'), false);

  await toggleFolder(page, 'Arcanix: Sun', 'レイヤー (children)', 'Ring: ring-a');
  await buttonOf(page, 'shape-b', '▼').click();
  params = await readParams(page);
  assert.equal(folderOpen(params, 'Arcanix: Sun', 'レイヤー (children)', 'Ring: ring-a'), false);
  assert.equal(folderOpen(params, 'Arcanix: Sun'), true);

  // The same layer selected on its own has a state of its own, closed at first.
  await rowOf(page, 'ring-a').click();
  params = await readParams(page);
  assert.deepEqual(params.folders.map(([title, open]) => [title, open]), [['Ring: ring-a', false]]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a removal prunes the states of nested layers selected on their own, not of tree paths', async () => {
  const page = await openEditor();
  await rowOf(page, 'ring-a').click();
  await toggleFolder(page, 'Ring: ring-a');
  await rowOf(page, 'Sun').click();
  await toggleFolder(page, 'Arcanix: Sun');
  await rowOf(page, 'ring-c').click();

  await buttonOf(page, 'shape-b', '×').click();
  assert.equal(await page.evaluate(() => window.__lumivex.state._selectedLayerId), 'ring-c');

  await rowOf(page, 'ring-a').click();
  assert.equal(folderOpen(await readParams(page), 'Ring: ring-a'), false, 'pruned: closed again');
  await rowOf(page, 'Sun').click();
  assert.equal(folderOpen(await readParams(page), 'Arcanix: Sun'), true, 'a top-level circle keeps its state');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('undo keeps a selection whose layer comes back and drops one whose layer is gone', async () => {
  const page = await openEditor();
  await buttonOf(page, 'arcanix-2', '📋').click();
  const copyId = await page.evaluate(() => window.__lumivex.state.config.layers[2].children[0].id);
  await rowOf(page, copyId).click();
  await rowOf(page, 'Sun').click();
  await rowOf(page, 'ring-c').click();
  assert.equal((await readParams(page)).folders[0][0], 'Ring: ring-c');

  // ring-c exists before the copy was made: the selection stays and its folder is rebuilt.
  await page.keyboard.press('Control+z');
  assert.equal(await page.evaluate(() => window.__lumivex.state._selectedLayerId), 'ring-c');
  assert.equal((await readParams(page)).folders[0][0], 'Ring: ring-c');

  await page.keyboard.press('Control+y');
  await rowOf(page, copyId).click();
  await page.keyboard.press('Control+z');
  const seen = await page.evaluate(() => ({
    selected: window.__lumivex.state._selectedLayerId,
    marked: document.querySelectorAll('#layer-panel-body .selected').length,
  }));
  assert.deepEqual(seen, { selected: null, marked: 0 });
  assert.deepEqual(await readParams(page), { open: false, folders: [] });
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the drag mode check box turns orbiting off and shows the grab cursor, and back', async () => {
  const page = await openEditor();
  const dragBox = page.locator('#gui-container .controller', { hasText: 'ドラッグ移動モード' }).locator('input');
  const read = () =>
    page.evaluate(() => ({
      dragMode: window.__lumivex.state.dragMode,
      orbit: window.__lumivex.viewer.controls.enabled,
      cursor: window.__lumivex.viewer.renderer.domElement.style.cursor,
    }));
  await dragBox.check();
  assert.deepEqual(await read(), { dragMode: true, orbit: false, cursor: 'grab' });
  await dragBox.uncheck();
  assert.deepEqual(await read(), { dragMode: false, orbit: true, cursor: '' });
  await page.context().close();
});

test('a failure while redrawing is logged and the list shows the no-layers message', async () => {
  const page = await openEditor();
  await page.evaluate(() => {
    // Left out of the saved copies (not enumerable), but read by every redraw.
    Object.defineProperty(window.__lumivex.state.config.layers[1], 'children', {
      get() {
        throw new Error('unreadable');
      },
      enumerable: false,
    });
  });
  await buttonOf(page, 'shape-b', '▲').click();
  assert.equal(await page.locator('#layer-panel-body').textContent(), 'レイヤーがありません。アルカニクスを追加してください。');
  assert.ok(page.errors.some((text) => text.startsWith('[LayerPanel] render failed')), page.errors.join('\n'));
  await page.context().close();
});
