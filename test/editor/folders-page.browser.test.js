// The folders inside the whole editor: typing into a parameter control of the selected layer
// changes the document, which is rebuilt, autosaved and recorded for undo.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useEditorPage } from '../support/browser.js';

const openEditor = useEditorPage({ before, after });

async function openEditorWithRingSelected() {
  const page = await openEditor({ viewport: { width: 1400, height: 1000 } });
  await page.evaluate(() => localStorage.setItem('lumivex-language', 'en'));
  await page.reload();
  await page.waitForFunction(() => window.__lumivex);
  await page.locator('#layer-panel-body').getByText('ring-1', { exact: false }).first().click();
  await page.waitForFunction(() => window.__lumivex.state._selectedLayerId === 'ring-1');
  return page;
}

const ringRecord = (page) =>
  page.evaluate(() => window.__lumivex.state.config.layers[0].children.find((l) => l.id === 'ring-1'));

// The text box of the lil-gui control labelled `label` inside the parameter panel.
function controlInput(page, label) {
  return page
    .locator('#gui-container .controller')
    .filter({ has: page.locator('.name', { hasText: new RegExp(`^${label}$`) }) })
    .locator('input')
    .first();
}

// The main panel's parameter folder and a layer's parameter folder share a title: the
// innermost one is meant.
async function openFolder(page, title) {
  await page.locator('#gui-container .title').filter({ hasText: new RegExp(`^${title}$`) }).last().click();
}

test('typing into a parameter slider writes the record, rebuilds, autosaves and records an undo step', async () => {
  const page = await openEditorWithRingSelected();
  await openFolder(page, 'Ring: ring-1');
  await openFolder(page, 'Params');
  const undoBefore = await page.evaluate(() => window.__lumivex.history.undoList.length);
  const input = controlInput(page, 'outerRadius');
  await input.fill('1.25');
  await input.press('Enter');
  assert.equal((await ringRecord(page)).params.outerRadius, 1.25);
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('lumivex-autosave-nivo')));
  assert.equal(stored.layers[0].children.find((l) => l.id === 'ring-1').params.outerRadius, 1.25);
  assert.ok((await page.evaluate(() => window.__lumivex.history.undoList.length)) > undoBefore);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('typed values snap to a given step and are only clamped without one', async () => {
  const page = await openEditorWithRingSelected();
  await openFolder(page, 'Ring: ring-1');
  await openFolder(page, 'Params');
  const outer = controlInput(page, 'outerRadius');
  await outer.fill('9');
  await outer.press('Enter');
  assert.equal((await ringRecord(page)).params.outerRadius, 3.5);
  await outer.fill('0.12345');
  await outer.press('Enter');
  assert.equal((await ringRecord(page)).params.outerRadius, 0.12345);
  await page.locator('#gui-container select').filter({ hasText: 'Segmented' }).first().selectOption('Segmented');
  await page.waitForFunction(() =>
    [...document.querySelectorAll('#gui-container .name')].some((n) => n.textContent === 'Segments'),
  );
  const segments = controlInput(page, 'Segments');
  await segments.fill('7.4');
  await segments.press('Enter');
  assert.equal((await ringRecord(page)).params.segments, 7);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
