// Project files, New and clearing the saved data in the whole page, driven through the
// Project pop-over and the library's New button as a person would.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { useEditorPage } from '../support/browser.js';

const openEditorPage = useEditorPage({ before, after });

async function openEditor() {
  const page = await openEditorPage();
  page.dialogs = [];
  page.answer = true;
  page.on('dialog', async (dialog) => {
    page.dialogs.push([dialog.type(), dialog.message()]);
    if (page.answer) await dialog.accept();
    else await dialog.dismiss();
  });
  return page;
}

// A dialog comes after the file is read, which takes its time on a loaded machine.
async function dialogShown(page) {
  for (let waited = 0; page.dialogs.length === 0 && waited < 60000; waited += 50) await page.waitForTimeout(50);
  await page.evaluate(() => new Promise((done) => setTimeout(done, 0)));
}

const projectButton = (page, label) => page.locator('#project-popover .controller.function button', { hasText: label });

async function clickProjectButton(page, label) {
  await page.click('#hdr-project-btn');
  await projectButton(page, label).click();
}

const snapshot = (page) =>
  page.evaluate(() => ({
    config: JSON.stringify(window.__lumivex.state.config),
    autosave: localStorage.getItem('lumivex-autosave-nivo'),
    undo: window.__lumivex.history.undoList.length,
    active: window.__lumivex.state._activeLibraryId,
    library: JSON.parse(localStorage.getItem('arcanix-library') ?? '[]').map((entry) => entry.name),
  }));

async function importText(page, text) {
  const chooser = page.waitForEvent('filechooser');
  await clickProjectButton(page, 'JSONを読み込み');
  await (await chooser).setFiles({ name: 'figure.json', mimeType: 'application/json', buffer: Buffer.from(text) });
}

test('export downloads arcanix_{name}.json holding the document indented by two spaces', async () => {
  const page = await openEditor();
  await page.evaluate(() => {
    window.__lumivex.state.config.name = 'Dense';
    window.__lumivex.rebuild();
  });
  const download = page.waitForEvent('download');
  await clickProjectButton(page, 'JSONを書き出し');
  const file = await download;
  assert.equal(file.suggestedFilename(), 'arcanix_Dense.json');
  const text = await readFile(await file.path(), 'utf8');
  const config = await page.evaluate(() => window.__lumivex.state.config);
  assert.equal(text, JSON.stringify(config, null, 2));
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('an exported file imported into a fresh page gives the same document, rebuilt and autosaved', async () => {
  const source = await openEditor();
  await source.evaluate(() => {
    const { state, rebuild } = window.__lumivex;
    state.config.name = 'Round trip';
    state.config.layers[0].children[0].params = { ...state.config.layers[0].children[0].params, radius: 0.42 };
    rebuild();
  });
  const download = source.waitForEvent('download');
  await clickProjectButton(source, 'JSONを書き出し');
  const text = await readFile(await (await download).path(), 'utf8');
  const exported = (await snapshot(source)).config;
  await source.context().close();

  const page = await openEditor();
  await page.evaluate(() => {
    window.__lumivex.state._activeLibraryId = 'lib_1_abc';
    window.__lumivex.state._selectedLayerId = 'no-such-layer';
  });
  const before = await snapshot(page);
  await importText(page, text);
  await page.waitForFunction((b) => window.__lumivex.history.undoList.length > b, before.undo);
  const after = await snapshot(page);
  assert.equal(after.config, exported);
  assert.equal(after.autosave, exported, 'the rebuild wrote the autosave');
  assert.equal(after.undo, before.undo + 1, 'and recorded an undo step');
  assert.equal(after.active, 'lib_1_abc', 'the active library entry stays');
  assert.equal(await page.evaluate(() => window.__lumivex.state._selectedLayerId), null, 'the panels were refreshed');
  assert.deepEqual(page.dialogs, []);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('an imported file is repaired before it becomes the document', async () => {
  const page = await openEditor();
  await importText(page, JSON.stringify({ name: 'Loose', layers: [{ id: 'r', type: 'Ring', style: 'Band' }] }));
  await page.waitForFunction(() => window.__lumivex.state.config.name === 'Loose');
  const config = await page.evaluate(() => window.__lumivex.state.config);
  assert.equal(config.layers.length, 1);
  assert.equal(config.layers[0].type, 'Group', 'a loose layer is gathered into a circle');
  assert.equal(config.layers[0].children[0].id, 'r');
  await page.context().close();
});

test('a file that is not JSON shows the invalid-JSON alert in the interface language and changes nothing', async () => {
  for (const [language, message] of [
    ['ja', 'JSONの形式が不正です'],
    ['en', 'Invalid JSON'],
  ]) {
    const page = await openEditor();
    await page.evaluate((lang) => (window.__lumivex.state.language = lang), language);
    const before = await snapshot(page);
    await importText(page, '{"name": "half');
    await dialogShown(page);
    assert.deepEqual(page.dialogs, [['alert', message]]);
    assert.deepEqual(await snapshot(page), before);
    assert.ok(page.errors.some((line) => line.startsWith('[Import] JSON parse error:')));
    await page.context().close();
  }
});

test('a file that starts with a byte order mark imports in the browser and through the desktop shell', async () => {
  const text = `\uFEFF${JSON.stringify({ name: 'Marked', layers: [] })}`;
  // The browser path: the chosen file's bytes begin with EF BB BF.
  const page = await openEditor();
  await importText(page, text);
  await page.waitForFunction(() => window.__lumivex.state.config.name === 'Marked');
  assert.deepEqual(page.dialogs, []);
  await page.context().close();

  // The shell path: the native read answers the text with its mark, as the file holds it.
  const shell = await openEditorPage({
    init: `window.__lumivexBridge = {
      label: 'main',
      invoke(cmd) {
        if (cmd === 'plugin:dialog|open') return Promise.resolve('/home/user/marked.json');
        if (cmd === 'read_text_file') return Promise.resolve(${JSON.stringify(text)});
        return Promise.resolve(null);
      },
    };`,
  });
  const alerts = [];
  shell.on('dialog', async (dialog) => {
    alerts.push(dialog.message());
    await dialog.accept();
  });
  await clickProjectButton(shell, 'JSONを読み込み');
  await shell.waitForFunction(() => window.__lumivex.state.config.name === 'Marked');
  assert.deepEqual(alerts, []);
  assert.deepEqual(shell.errors, []);
  await shell.context().close();
});

test('clearing the saved data starts the blank document, keeps the library, and undo brings the edit back', async () => {
  const page = await openEditor();
  await page.click('#library-save-btn'); // the edited document becomes a library entry
  await page.evaluate(() => {
    window.__lumivex.state.config.name = 'Edited';
    window.__lumivex.rebuild();
  });
  const before = await snapshot(page);
  assert.equal(before.library.length, 1);
  assert.ok(before.active);

  await clickProjectButton(page, '保存データをクリア');
  const after = await snapshot(page);
  assert.deepEqual(page.dialogs, [], 'clearing asks nothing');
  assert.equal(JSON.parse(after.config).name, '新規アルカニクス');
  assert.equal(after.autosave, after.config, 'the blank document is autosaved again');
  assert.equal(after.active, null);
  assert.deepEqual(after.library, before.library);
  assert.equal(await page.locator('.library-item.active').count(), 0, 'no entry is marked active');
  assert.equal(await page.title(), 'ルミヴェクス NIVO');

  await page.mouse.click(600, 500);
  await page.keyboard.press('Control+z');
  assert.equal((await snapshot(page)).config, before.config);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('New, confirmed, stores the blank document as the first, active library entry; declined, changes nothing', async () => {
  const page = await openEditor();
  await page.evaluate(() => {
    window.__lumivex.state.config.name = 'Edited';
    window.__lumivex.rebuild();
  });
  page.answer = false;
  const before = await snapshot(page);
  await page.click('#library-new-btn');
  await dialogShown(page);
  assert.deepEqual(page.dialogs, [['confirm', '現在の編集内容は失われます。新規作成しますか？']]);
  assert.deepEqual(await snapshot(page), before);

  page.answer = true;
  await page.click('#library-new-btn');
  await page.waitForFunction(() => window.__lumivex.state._activeLibraryId !== null);
  const first = await snapshot(page);
  assert.equal(JSON.parse(first.config).name, '新規アルカニクス');
  assert.deepEqual(first.library, ['新規アルカニクス']);
  assert.equal(first.undo, before.undo + 1);
  assert.equal(await page.locator('.library-item.active .library-item-name').textContent(), '新規アルカニクス');

  await page.click('#library-new-btn');
  await page.waitForFunction((id) => window.__lumivex.state._activeLibraryId !== id, first.active);
  assert.deepEqual((await snapshot(page)).library, ['新規アルカニクス (2)', '新規アルカニクス']);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
