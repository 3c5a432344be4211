// Documents nested far deeper than a figure is built, and a document with a very long name, in
// the whole page as a person uses it: imported from a file, drawn, exported, saved to the library.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { countLitPixels, useEditorPage } from '../support/browser.js';
import { chainDepth, nestedChain } from '../support/nested-chain.js';
import { jsonCopy, normalizeConfigArcanixs, toJsonText } from '../../web/model/index.js';
import { MAX_LAYER_DEPTH } from '../../web/assembler/index.js';
import { createTextDictionary } from '../../web/editor/text-dictionary.js';

const openEditorPage = useEditorPage({ before, after });
const { ja } = createTextDictionary();

async function openEditor() {
  const page = await openEditorPage({ viewport: { width: 960, height: 640 } });
  page.dialogs = [];
  page.on('dialog', async (dialog) => {
    page.dialogs.push(dialog.message());
    await dialog.accept();
  });
  page.warnings = [];
  page.on('console', (msg) => {
    if (msg.type() === 'warning') page.warnings.push(msg.text());
  });
  return page;
}

// Opens the pop-over unless it is open already, and clicks its button.
async function clickPopoverButton(page, popover, label) {
  const button = page.locator(`[id="${popover}-popover"] .controller.function button`, { hasText: label });
  if (!(await button.isVisible())) await page.click(`#hdr-${popover}-btn`);
  await button.click();
}

async function download(page, popover, label) {
  const file = page.waitForEvent('download', { timeout: 180000 });
  await clickPopoverButton(page, popover, label);
  const done = await file;
  return { name: done.suggestedFilename(), bytes: await readFile(await done.path()) };
}

async function importText(page, text) {
  const chooser = page.waitForEvent('filechooser');
  await clickPopoverButton(page, 'project', ja.importJson);
  await (await chooser).setFiles({ name: 'deep.json', mimeType: 'application/json', buffer: Buffer.from(text) });
}

// The depth of the second child of the first circle, read in the page.
const chainDepthInPage = (page) =>
  page.evaluate(() => {
    let depth = 0;
    for (let record = window.__lumivex.state.config.layers[0]?.children?.[1]; record; record = record.children?.[0]) depth += 1;
    return depth;
  });

function chainBesideRing(depth) {
  return {
    type: 'custom',
    name: `deep ${depth}`,
    layers: [
      {
        id: 'arcanix-1',
        type: 'Group',
        style: 'Container',
        children: [{ id: 'ring', type: 'Ring', style: 'Band', params: { innerRadius: 0.6, outerRadius: 0.8, opacity: 0.9 } }, nestedChain(depth)],
      },
    ],
  };
}

const utf8Length = (text) => Buffer.byteLength(text, 'utf8');

// The 60,000-level document takes 3.8 million characters: Chromium's storage holds its autosave,
// but not a library entry beside it, and says so; the 6,000-level one fits.
for (const [depth, librarySave] of [
  [6000, 'kept'],
  [60000, 'refused by the storage'],
]) {
  test(`a ${depth.toLocaleString('en')}-level chain beside a ring: the ring draws, Export JSON gives a file that imports back the same, library Save is ${librarySave}`, async () => {
    const source = chainBesideRing(depth);
    const expected = toJsonText(normalizeConfigArcanixs(jsonCopy(source)));
    const page = await openEditor();
    await importText(page, toJsonText(source));
    await page.waitForFunction((d) => {
      let depthSeen = 0;
      for (let record = window.__lumivex.state.config.layers[0]?.children?.[1]; record; record = record.children?.[0]) depthSeen += 1;
      return depthSeen === d;
    }, depth, { timeout: 180000 });

    // The figure is built down to the limit: the ring draws, and the rest of the chain is
    // skipped with one line.
    assert.ok(await page.evaluate(() => window.__lumivex.viewer.currentCircle !== null), 'a scene graph is assembled');
    assert.ok((await countLitPixels(page, '#viewer-panel canvas')) > 300, 'the ring is drawn');
    assert.equal(page.errors.length, 1, page.errors.join('\n'));
    assert.match(page.errors[0], new RegExp(`^\\[ArcanixAssembler\\] Error creating layer c${MAX_LAYER_DEPTH}: `));

    // The images and the model are made of the figure as built.
    if (depth === 6000) {
      const png = await download(page, 'png', ja.exportPng);
      assert.deepEqual([...png.bytes.subarray(1, 4)], [0x50, 0x4e, 0x47], 'a PNG');
      const glb = await download(page, '3d', ja.exportGlb);
      assert.equal(glb.bytes.subarray(0, 4).toString('latin1'), 'glTF');
    }

    const exported = await download(page, 'project', ja.exportJson);
    assert.equal(exported.name, `arcanix_deep ${depth}.json`);
    const text = exported.bytes.toString('utf8');
    assert.equal(text, expected, 'the document whole, without indent');
    assert.deepEqual(page.dialogs, []);

    // Library Save keeps the document, or says that the storage refused it, and the console why.
    await page.click('#library-save-btn');
    for (let waited = 0; page.dialogs.length === 0 && waited < 30000; waited += 100) {
      if (await page.evaluate(() => localStorage.getItem('arcanix-library') !== null)) break;
      await page.waitForTimeout(100);
    }
    const stored = await page.evaluate(() => localStorage.getItem('arcanix-library'));
    assert.equal(stored !== null, librarySave === 'kept', page.dialogs.join('\n'));
    if (stored !== null) {
      assert.deepEqual(page.dialogs, []);
      const [entry] = JSON.parse(stored);
      assert.equal(toJsonText(entry.config), expected, 'the library keeps every level');
      assert.match(entry.thumbnail, /^data:image\/png;base64,/);
    } else {
      assert.deepEqual(page.dialogs, [ja.librarySaveFailed]);
      assert.ok(page.warnings.some((warning) => /^\[Library\] save failed .*QuotaExceededError/s.test(warning)), page.warnings.join('\n'));
    }
    await page.context().close();

    // The exported file, imported into a fresh page, exports the same text again.
    const again = await openEditor();
    await importText(again, text);
    await again.waitForFunction((d) => {
      let depthSeen = 0;
      for (let record = window.__lumivex.state.config.layers[0]?.children?.[1]; record; record = record.children?.[0]) depthSeen += 1;
      return depthSeen === d;
    }, depth, { timeout: 180000 });
    assert.equal(await chainDepthInPage(again), depth);
    assert.equal((await download(again, 'project', ja.exportJson)).bytes.toString('utf8'), expected);
    await again.context().close();
  });
}

test('a 1,000-level chain still exports indented, as the engine indents it', async () => {
  const source = chainBesideRing(1000);
  const page = await openEditor();
  await importText(page, JSON.stringify(source));
  await page.waitForFunction(() => window.__lumivex.state.config.name === 'deep 1000', null, { timeout: 120000 });
  const { bytes } = await download(page, 'project', ja.exportJson);
  assert.equal(bytes.toString('utf8'), JSON.stringify(normalizeConfigArcanixs(jsonCopy(source)), null, 2));
  assert.equal(chainDepth(JSON.parse(bytes.toString('utf8')).layers[0].children[1]), 1000);
  assert.deepEqual([page.errors, page.dialogs], [[], []]);
  await page.context().close();
});

test('a document that has no JSON text says so for the autosave, the library and the project file, and the storage keeps what it had', async () => {
  const page = await openEditor();
  const keptBefore = await page.evaluate(() => localStorage.getItem('lumivex-autosave-nivo'));
  await page.evaluate(() => {
    const { state, rebuild } = window.__lumivex;
    state.config.layers[0].children[0].params.seed = 10n; // no JSON for a BigInt
    rebuild();
  });
  const notice = await page.evaluate(() => document.querySelector('.storage-notice')?.textContent);
  assert.equal(notice, ja.autosaveDocumentFailed);
  assert.equal(await page.evaluate(() => localStorage.getItem('lumivex-autosave-nivo')), keptBefore);

  await page.click('#library-save-btn');
  for (let waited = 0; page.dialogs.length < 1 && waited < 30000; waited += 100) await page.waitForTimeout(100);
  await clickPopoverButton(page, 'project', ja.exportJson);
  for (let waited = 0; page.dialogs.length < 2 && waited < 30000; waited += 100) await page.waitForTimeout(100);
  assert.deepEqual(page.dialogs, [ja.libraryDocumentFailed, ja.projectExportFailed]);
  assert.equal(await page.evaluate(() => localStorage.getItem('arcanix-library')), null);
  // The project export logs why; nothing is uncaught.
  assert.deepEqual(page.errors.map((line) => line.split(':')[0]), ['[Export] project file not written']);
  await page.context().close();
});

test('a document named with a million characters exports JSON, PNG and GLB under names of at most 255 bytes', async () => {
  const name = '新規'.repeat(500000);
  const page = await openEditor();
  await page.evaluate((n) => {
    window.__lumivex.state.config.name = n;
    window.__lumivex.rebuild();
  }, name);
  const files = [
    ['project', ja.exportJson, /^arcanix_(新規)+新?\.json$/],
    ['png', ja.exportPng, /^arcanix_(新規)+新?_1024px_(alpha|opaque)\.png$/],
    ['3d', ja.exportGlb, /^arcanix_(新規)+新?_(anim|static)\.glb$/],
  ];
  for (const [popover, label, shape] of files) {
    const { name: fileName, bytes } = await download(page, popover, label);
    assert.ok(utf8Length(fileName) <= 255 && utf8Length(fileName) > 250, `${popover}: ${utf8Length(fileName)} bytes`);
    assert.match(fileName, shape);
    assert.ok(bytes.length > 0, popover);
    if (popover === 'project') assert.equal(JSON.parse(bytes.toString('utf8')).name, name, 'the file holds the whole name');
    if (popover === 'png') assert.deepEqual([...bytes.subarray(1, 4)], [0x50, 0x4e, 0x47]);
    if (popover === '3d') assert.equal(bytes.subarray(0, 4).toString('latin1'), 'glTF');
  }
  assert.deepEqual([page.errors, page.dialogs], [[], []]);
  await page.context().close();
});
