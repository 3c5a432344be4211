// Loading the document that is already shown (a project file imported again, the same library
// entry opened again, the saved data cleared twice) is no edit, even though the selected circle's
// folder wrote the values of its missing fields into the document: no undo step, and a waiting
// redo stays.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useEditorPage } from '../support/browser.js';
import { createBlankConfig, normalizeConfigArcanixs } from '../../web/model/index.js';

const openEditor = useEditorPage({ before, after });

const SAME = { ...normalizeConfigArcanixs(createBlankConfig('en')), name: 'same' };
const ENTRY = { id: 'lib_1_same', name: 'same', thumbnail: '', config: SAME, createdAt: '2026-01-01T00:00:00.000Z' };

const nextTask = (page) => page.evaluate(() => new Promise((done) => setTimeout(done, 0)));

const seen = (page) =>
  page.evaluate(() => {
    const { state, history } = window.__lumivex;
    return {
      circles: state.config.layers.map((layer) => layer.id),
      name: state.config.name,
      steps: [history.undoList.length, history.redoList.length],
    };
  });

async function key(page, combination) {
  await page.evaluate(() => document.activeElement?.blur());
  await page.keyboard.press(combination);
  await nextTask(page);
}

async function clickRow(page, id) {
  await page.locator('#layer-panel-body .lp-layer-name', { hasText: id }).first().click();
  await nextTask(page);
}

async function pressAction(page, label) {
  await page.locator('#gui-container .controller.function button', { hasText: label }).click();
  await nextTask(page);
}

async function projectButton(page, label) {
  // The button toggles the pop-over, which may still be open from the last time.
  if (!(await page.locator('#project-popover.open').count())) await page.click('#hdr-project-btn');
  await page.locator('#project-popover .controller.function button', { hasText: label }).click();
}

// The import waits for the file; its rebuild writes the autosave, taken away here to see it come.
async function importSame(page) {
  await page.evaluate(() => localStorage.removeItem('lumivex-autosave-nivo'));
  const chooser = page.waitForEvent('filechooser');
  await projectButton(page, 'Import .json');
  const file = { name: 'same.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(SAME, null, 2)) };
  await (await chooser).setFiles(file);
  await page.waitForFunction(() => localStorage.getItem('lumivex-autosave-nivo') !== null);
  await nextTask(page);
}

// Each way of loading the document named "same", and what to do first so that the first load
// changes the document.
const LOADS = [
  { name: 'importing the same file', load: importSame },
  {
    name: 'opening the same library entry',
    library: [ENTRY],
    load: async (page) => {
      await page.locator('#library-list .library-item').first().click();
      await nextTask(page);
    },
  },
  {
    name: 'opening the same library entry twice in one task',
    library: [ENTRY],
    load: async (page) => {
      await page.evaluate(() => {
        const row = document.querySelector('#library-list .library-item');
        row.click();
        row.click();
      });
      await nextTask(page);
    },
  },
  {
    name: 'clearing the saved data',
    first: (page) => pressAction(page, 'Add Arcanix'),
    load: async (page) => {
      await projectButton(page, 'Clear Saved Data');
      await nextTask(page);
    },
    // The blank document of the page's language.
    shownName: 'New Arcanix',
  },
];

for (const { name, library = [], first, load, shownName = 'same' } of LOADS) {
  test(`${name} records no step and keeps a waiting redo`, async () => {
    const stored = { 'lumivex-language': 'en', 'arcanix-library': JSON.stringify(library) };
    const page = await openEditor({ init: `Object.assign(localStorage, ${JSON.stringify(stored)});` });
    await first?.(page);
    await clickRow(page, 'arcanix-1');
    const start = (await seen(page)).steps[0];

    await load(page);
    const loaded = await seen(page);
    assert.deepEqual([loaded.name, loaded.steps], [shownName, [start + 1, 0]], `${name}: the first load is a step`);
    await key(page, 'Control+z');
    await key(page, 'Control+y');
    await load(page);
    assert.deepEqual((await seen(page)).steps, [start + 1, 0], `${name}: a second load is none`);

    await pressAction(page, 'Add Arcanix');
    const added = await seen(page);
    await key(page, 'Control+z');
    await load(page);
    assert.deepEqual((await seen(page)).steps, [start + 1, 1], `${name}: the redo waits`);
    await key(page, 'Control+y');
    assert.deepEqual(await seen(page), added, `${name}: and brings the added circle back`);
    assert.deepEqual(page.errors, [], name);
    await page.context().close();
  });
}

// The newest step holds the circle's fill-ins, written in by the edits since; the blank document
// that clearing loads has none until the folder fills them in again.
test('clearing the saved data when the blank document is shown again after edits records no step', async () => {
  const page = await openEditor({ init: () => localStorage.setItem('lumivex-language', 'en') });
  await clickRow(page, 'arcanix-1');
  await pressAction(page, 'Add Arcanix');
  await page.locator('#layer-panel-body .lp-ax-header', { hasText: 'arcanix-2' }).locator('.lp-icon-btn.del').click();
  await nextTask(page);
  const shown = await seen(page);
  assert.deepEqual(shown.steps, [3, 0]);
  await projectButton(page, 'Clear Saved Data');
  await nextTask(page);
  assert.deepEqual(await seen(page), shown, 'no step');
  await pressAction(page, 'Add Arcanix');
  const added = await seen(page);
  await key(page, 'Control+z');
  await projectButton(page, 'Clear Saved Data');
  await nextTask(page);
  assert.deepEqual((await seen(page)).steps, [3, 1], 'the redo waits');
  await key(page, 'Control+y');
  assert.deepEqual(await seen(page), added);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
