// Drag mode in the whole page with real pointer events: a press selects a circle, a drag moves
// it across the ground, the release writes the rounded position, rebuilds and refreshes.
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

const band = (id) => ({ id, type: 'Ring', style: 'Band', params: { innerRadius: 0.6, outerRadius: 0.9, opacity: 0.8 } });
const DOCUMENT = {
  type: 'custom',
  name: 'drag',
  layers: [
    { id: 'arcanix-1', type: 'Group', style: 'Container', displayName: 'Sun', children: [band('ring-a')] },
    { id: 'arcanix-2', type: 'Group', style: 'Container', positionX: 2.5, children: [band('ring-b')] },
  ],
};

async function openEditor({ dragMode = true } = {}) {
  const page = await openPage(browser, `${server.url}/`, {
    init: `localStorage.setItem('lumivex-autosave-nivo', ${JSON.stringify(JSON.stringify(DOCUMENT))});`,
  });
  await page.waitForFunction(() => window.__lumivex, null, { timeout: 60000 });
  if (dragMode) {
    await page.locator('#gui-container .controller', { hasText: 'ドラッグ移動モード' }).locator('input').check();
  }
  return page;
}

// Page coordinates of the ground point at document position (x, y), seen by the viewer camera.
const screenAt = (page, x, y) =>
  page.evaluate(
    ([px, py]) => {
      const { viewer } = window.__lumivex;
      const ndc = viewer.camera.position.clone().set(px, 0, -py).project(viewer.camera);
      const rect = viewer.renderer.domElement.getBoundingClientRect();
      return { x: rect.left + ((ndc.x + 1) / 2) * rect.width, y: rect.top + ((1 - ndc.y) / 2) * rect.height };
    },
    [x, y],
  );

const read = (page) =>
  page.evaluate(() => {
    const { state, viewer, history } = window.__lumivex;
    return {
      positions: state.config.layers.map((c) => [c.positionX, c.positionY]),
      saved: JSON.parse(localStorage.getItem('lumivex-autosave-nivo')).layers.map((c) => [c.positionX, c.positionY]),
      selected: state._selectedLayerId,
      selectedRows: [...document.querySelectorAll('#layer-panel-body .selected .lp-layer-name')].map((n) => n.textContent),
      folder: document.querySelector('#gui-container > .lil-gui > .children > .lil-gui > .children > .lil-gui > .title')
        ?.textContent,
      rootId: viewer.currentCircle?.uuid,
      undo: history.undoList.length,
      orbit: viewer.controls.enabled,
      cursor: viewer.renderer.domElement.style.cursor,
    };
  });

async function press(page, x, y) {
  const at = await screenAt(page, x, y);
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
}

async function moveTo(page, x, y) {
  const at = await screenAt(page, x, y);
  await page.mouse.move(at.x, at.y, { steps: 5 });
}

test('dragging a circle by (1.234, -0.5) stores 1.23 and -0.5, selects it and rebuilds', async () => {
  const page = await openEditor();
  const start = await read(page);
  await press(page, 0.1, 0.2);
  const pressed = await read(page);
  assert.equal(pressed.selected, 'arcanix-1');
  assert.deepEqual(pressed.selectedRows, ['Sun'], 'the layer list marks the circle at once');
  assert.equal(pressed.folder, 'Arcanix: Sun', 'the parameter folder shows the circle');
  assert.equal(pressed.cursor, 'grabbing');
  assert.equal(pressed.rootId, start.rootId, 'a press alone does not rebuild');

  await moveTo(page, 1.334, -0.3);
  const moving = await read(page);
  assert.deepEqual(moving.positions[0], [0, 0], 'the document changes only on release');
  await page.mouse.up();

  const done = await read(page);
  assert.deepEqual(done.positions, [
    [1.23, -0.5],
    [2.5, 0],
  ]);
  assert.deepEqual(done.saved[0], [1.23, -0.5]);
  assert.notEqual(done.rootId, start.rootId);
  assert.equal(done.undo, start.undo + 1);
  assert.equal(done.orbit, false);
  assert.equal(done.cursor, 'grab');
  assert.equal(done.selected, 'arcanix-1');
  const objectX = await page.evaluate(() => window.__lumivex.viewer.currentCircle.children.find((c) => c.userData.layerId === 'arcanix-1').position.x);
  assert.ok(Math.abs(objectX - 1.23) < 1e-9, 'the new scene graph places the circle there');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a press and release without moving keeps the position and records no undo step', async () => {
  const page = await openEditor();
  // The first selection fills the circle's folder defaults into the document, which the
  // first rebuild records; the second press and release changes nothing.
  await press(page, 2.5, 0.3);
  await page.mouse.up();
  const start = await read(page);
  await press(page, 2.5, 0.3);
  await page.mouse.up();
  const done = await read(page);
  assert.equal(done.selected, 'arcanix-2');
  assert.deepEqual(done.positions[1], [2.5, 0]);
  assert.notEqual(done.rootId, start.rootId, 'the release rebuilds, replaying the animations');
  assert.equal(done.undo, start.undo);
  await page.context().close();
});

test('a press on empty ground clears the selection', async () => {
  const page = await openEditor();
  await press(page, 0, 0);
  await page.mouse.up();
  assert.equal((await read(page)).selected, 'arcanix-1');
  await press(page, -3, 2);
  await page.mouse.up();
  const cleared = await read(page);
  assert.equal(cleared.selected, null);
  assert.deepEqual(cleared.selectedRows, []);
  assert.equal(cleared.folder, undefined);
  await page.context().close();
});

test('leaving the canvas in the middle of a drag ends it where the pointer left', async () => {
  const page = await openEditor();
  await press(page, 0, 0);
  await moveTo(page, -0.5, 0.5);
  const before = await read(page);
  await page.mouse.move(5, 400, { steps: 2 }); // over the library panel, outside the canvas
  const done = await read(page);
  assert.notDeepEqual(done.positions[0], [0, 0]);
  assert.notEqual(done.rootId, before.rootId);
  assert.equal(done.cursor, '');
  await page.mouse.up();
  await page.context().close();
});

test('with drag mode off a press neither selects nor moves a circle', async () => {
  const page = await openEditor({ dragMode: false });
  await press(page, 0, 0);
  await moveTo(page, 1, 1);
  await page.mouse.up();
  const done = await read(page);
  assert.equal(done.selected, null);
  assert.deepEqual(done.positions[0], [0, 0]);
  assert.equal(done.orbit, true);
  await page.context().close();
});

test('right after a drag begun from the drag-mode check box, Ctrl+Z and Ctrl+S reach the page', async () => {
  const page = await openEditor();
  assert.equal(await page.evaluate(() => document.activeElement?.type), 'checkbox', 'the check box holds the focus');
  const start = await read(page);
  await press(page, 0.1, 0.2);
  await moveTo(page, 1.1, 0.2);
  await page.mouse.up();
  const dragged = await read(page);
  assert.deepEqual(dragged.positions[0], [1, 0]);
  assert.notEqual(await page.evaluate(() => document.activeElement?.type), 'checkbox');

  await page.keyboard.press('Control+z');
  const undone = await read(page);
  assert.deepEqual(undone.positions[0], start.positions[0], 'undo takes the drag back');
  await page.keyboard.press('Control+s');
  const library = await page.evaluate(() => JSON.parse(localStorage.getItem('arcanix-library') ?? '[]').map((e) => e.name));
  assert.deepEqual(library, ['drag'], 'the document is saved to the library');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
