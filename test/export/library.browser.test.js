// The library panel of the whole page in Chromium: saving, opening, renaming, duplicating and
// deleting through the panel, what survives a reload, failing storage and the window title.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openPage, fillStorage } from '../support/browser.js';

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

const APP_TITLE = 'ルミヴェクス NIVO';

async function openEditor(options = {}) {
  const page = await openPage(browser, `${server.url}/`, options);
  await page.waitForFunction(() => window.__lumivex);
  return page;
}

// The list as shown, and the library as stored.
const panel = (page) =>
  page.evaluate(() => ({
    rows: [...document.querySelectorAll('#library-list .library-item')].map((row) => ({
      name: row.querySelector('.library-item-name').textContent,
      active: row.classList.contains('active'),
    })),
    stored: JSON.parse(localStorage.getItem('arcanix-library') ?? '[]'),
    activeId: window.__lumivex.state._activeLibraryId,
    title: document.title,
  }));

async function setDocumentName(page, name) {
  await page.evaluate((value) => {
    window.__lumivex.state.config.name = value;
  }, name);
}

const row = (page, index) => page.locator('#library-list .library-item').nth(index);

test('an empty library shows its message with the line break kept', async () => {
  const page = await openEditor();
  const seen = await page.evaluate(() => {
    const empty = document.getElementById('library-empty');
    return { text: empty?.textContent, whiteSpace: getComputedStyle(empty).whiteSpace, rows: document.querySelectorAll('.library-item').length };
  });
  assert.deepEqual(seen, {
    text: '保存されたアルカニクスはありません。\n「保存」で追加できます。',
    whiteSpace: 'pre-line',
    rows: 0,
  });
  await page.context().close();
});

test('saving adds a first entry with a 128-pixel picture, and saving again overwrites it in place', async () => {
  const page = await openEditor();
  await setDocumentName(page, 'A');
  await page.click('#library-save-btn');
  let seen = await panel(page);
  assert.deepEqual(seen.rows, [{ name: 'A', active: true }]);
  assert.equal(seen.title, `A - ${APP_TITLE}`);
  const [entry] = seen.stored;
  assert.match(entry.id, /^lib_\d+_[0-9a-z]{0,6}$/);
  assert.equal(seen.activeId, entry.id);
  assert.equal(entry.createdAt, entry.updatedAt);
  assert.match(entry.createdAt, /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/);
  assert.equal(entry.config.name, 'A');
  const thumb = await page.evaluate(async (url) => {
    const bitmap = await createImageBitmap(await (await fetch(url)).blob());
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const ctx = canvas.getContext('2d');
    ctx.drawImage(bitmap, 0, 0);
    const { data } = ctx.getImageData(0, 0, bitmap.width, bitmap.height);
    let lit = 0;
    for (let i = 0; i < data.length; i += 4) if (Math.max(data[i], data[i + 1], data[i + 2]) > 24) lit += 1;
    return { size: [bitmap.width, bitmap.height], corner: [...data.slice(0, 4)], lit, shown: document.querySelector('.library-item-thumb').src === url };
  }, entry.thumbnail);
  assert.ok(entry.thumbnail.startsWith('data:image/png;base64,'));
  assert.deepEqual(thumb.size, [128, 128]);
  assert.deepEqual(thumb.corner, [0x08, 0x08, 0x0f, 255], 'opaque on the viewer background');
  assert.ok(thumb.lit > 100, 'the figure is in the picture');
  assert.ok(thumb.shown);

  // The document's own name no longer matters once the entry is active.
  await setDocumentName(page, 'Changed');
  await page.keyboard.press('Control+s');
  seen = await panel(page);
  assert.deepEqual(seen.rows, [{ name: 'A', active: true }]);
  assert.equal(seen.stored[0].id, entry.id);
  assert.equal(seen.stored[0].createdAt, entry.createdAt);
  assert.equal(seen.stored[0].config.name, 'Changed');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a new save without an active entry gets a unique name; opening an entry makes it current', async () => {
  const page = await openEditor();
  await setDocumentName(page, 'A');
  await page.click('#library-save-btn');
  await page.evaluate(() => {
    const { state, rebuild } = window.__lumivex;
    state._activeLibraryId = null;
    state.config.layers[0].displayName = 'second one';
    rebuild();
  });
  await page.click('#library-save-btn');
  let seen = await panel(page);
  assert.deepEqual(seen.rows, [
    { name: 'A (2)', active: true },
    { name: 'A', active: false },
  ]);

  await row(page, 1).click();
  seen = await panel(page);
  assert.deepEqual(seen.rows, [
    { name: 'A (2)', active: false },
    { name: 'A', active: true },
  ]);
  assert.equal(seen.title, `A - ${APP_TITLE}`);
  const current = await page.evaluate(() => ({
    displayName: window.__lumivex.state.config.layers[0].displayName ?? null,
    drawn: window.__lumivex.viewer.currentCircle !== null,
    autosave: JSON.parse(localStorage.getItem('lumivex-autosave-nivo')).layers[0].displayName ?? null,
  }));
  assert.notEqual(current.displayName, 'second one');
  assert.equal(current.autosave, current.displayName, 'opening rebuilds and autosaves');
  assert.ok(current.drawn);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('renaming from the row commits on Enter, keeps the name on Escape or an empty field', async () => {
  const page = await openEditor();
  await setDocumentName(page, 'A');
  await page.click('#library-save-btn');
  const input = page.locator('.library-item-name-input');

  await row(page, 0).locator('button[title="名前変更"]').click();
  assert.equal(await input.inputValue(), 'A');
  await input.fill('  Renamed  ');
  await input.press('Enter');
  let seen = await panel(page);
  assert.deepEqual(seen.rows, [{ name: 'Renamed', active: true }]);
  assert.equal(seen.stored[0].name, 'Renamed');
  assert.equal(seen.title, `Renamed - ${APP_TITLE}`);
  assert.equal(await page.evaluate(() => window.__lumivex.state.config.name), 'A', 'the document keeps its name');

  for (const keys of [['Other', 'Escape'], ['   ', 'Enter']]) {
    await row(page, 0).locator('button[title="名前変更"]').click();
    await input.fill(keys[0]);
    await input.press(keys[1]);
    seen = await panel(page);
    assert.deepEqual(seen.rows, [{ name: 'Renamed', active: true }], keys.join(' '));
    assert.equal(await input.count(), 0, 'the row is restored');
  }
  assert.equal(seen.title, `Renamed - ${APP_TITLE}`);
  await page.context().close();
});

test('duplicates go right after their source; deleting asks first and resets the title for the active entry', async () => {
  const page = await openEditor();
  for (const name of ['B', 'A']) {
    await page.evaluate((value) => {
      window.__lumivex.state._activeLibraryId = null;
      window.__lumivex.state.config.name = value;
    }, name);
    await page.click('#library-save-btn');
  }
  await row(page, 0).locator('button[title="複製"]').click();
  await row(page, 0).locator('button[title="複製"]').click();
  let seen = await panel(page);
  assert.deepEqual(
    seen.rows.map((r) => r.name),
    ['A', 'A (Copy 2)', 'A (Copy)', 'B'],
  );
  assert.equal(seen.rows[0].active, true, 'the active entry stays');

  const answers = [false, true, true];
  const asked = [];
  page.on('dialog', (dialog) => {
    asked.push(dialog.message());
    return answers.shift() ? dialog.accept() : dialog.dismiss();
  });
  await row(page, 3).locator('.delete-btn').click();
  assert.equal((await panel(page)).rows.length, 4, 'declined');
  await row(page, 3).locator('.delete-btn').click();
  await page.waitForFunction(() => document.querySelectorAll('.library-item').length === 3);
  seen = await panel(page);
  assert.deepEqual(seen.rows.map((r) => r.name), ['A', 'A (Copy 2)', 'A (Copy)']);
  assert.equal(seen.title, `A - ${APP_TITLE}`, 'deleting another entry keeps the title');

  await row(page, 0).locator('.delete-btn').click();
  await page.waitForFunction(() => document.querySelectorAll('.library-item').length === 2);
  seen = await panel(page);
  assert.equal(seen.activeId, null);
  assert.equal(seen.title, APP_TITLE);
  assert.deepEqual(asked, Array(3).fill('このアルカニクスをライブラリから削除しますか？'));
  assert.equal(await page.evaluate(() => window.__lumivex.state.config.name), 'A', 'the document stays');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a thumbnail is drawn only from a data:image/ source; any other shows the empty picture and asks for nothing', async () => {
  const png = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
  const sources = [
    png,
    `${server.url}/probe-absolute.png`,
    '/probe-relative.png',
    `//127.0.0.1:${new URL(server.url).port}/probe-scheme-relative.png`,
    'javascript:void 0',
    'data:text/html,<b>x</b>',
    'file:///etc/hostname',
    42,
  ];
  const library = sources.map((thumbnail, i) => ({ id: `lib_${i}`, name: `E${i}`, thumbnail, config: { name: `E${i}`, layers: [] } }));
  const page = await openEditor({
    init: `if (!localStorage.getItem('arcanix-library')) localStorage.setItem('arcanix-library', ${JSON.stringify(JSON.stringify(library))});`,
  });
  // The list was drawn at start-up, before a listener could be put on the page: the page's own
  // record of what it fetched tells.
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 200))));
  const seen = await page.evaluate(() => ({
    shown: [...document.querySelectorAll('#library-list .library-item-thumb')].map((img) => img.getAttribute('src')),
    fetched: performance.getEntriesByType('resource').map((entry) => entry.name).filter((name) => name.includes('probe')),
  }));
  assert.deepEqual(seen, { shown: [png, '', '', '', '', '', '', ''], fetched: [] });
  await page.context().close();
});

test('the library survives a reload, with no entry active', async () => {
  const page = await openEditor();
  await setDocumentName(page, 'Kept');
  await page.click('#library-save-btn');
  const before = (await panel(page)).stored;
  await page.reload();
  await page.waitForFunction(() => window.__lumivex);
  const seen = await panel(page);
  assert.deepEqual(seen.stored, before);
  assert.deepEqual(seen.rows, [{ name: 'Kept', active: false }]);
  assert.equal(seen.activeId, null);
  assert.equal(seen.title, APP_TITLE);
  const date = await page.locator('.library-item-date').textContent();
  assert.match(date, /^\d{4}\/\d{2}\/\d{2} \d{2}:\d{2}$/);
  await page.context().close();
});

test('a storage that refuses writes tells the user and leaves the active entry, title and list', async () => {
  const page = await openEditor({
    init: () => {
      Storage.prototype.setItem = () => {
        throw new DOMException('full', 'QuotaExceededError');
      };
    },
  });
  const alerts = [];
  page.on('dialog', async (dialog) => {
    alerts.push([dialog.type(), dialog.message()]);
    await dialog.accept();
  });
  const warned = page.waitForEvent('console', { predicate: (msg) => msg.text().startsWith('[Library] save failed') });
  await page.click('#library-save-btn');
  await warned;
  const seen = await page.evaluate(() => ({
    empty: document.getElementById('library-empty') !== null,
    active: window.__lumivex.state._activeLibraryId,
    title: document.title,
  }));
  assert.deepEqual(seen, { empty: true, active: null, title: APP_TITLE });
  assert.equal(alerts.length, 1);
  assert.equal(alerts[0][0], 'alert');
  assert.match(alerts[0][1], /^ライブラリに保存できませんでした/);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a save into a storage filled to its quota is told, and the stored entry, its title and the list stay', async () => {
  const page = await openEditor();
  const alerts = [];
  page.on('dialog', async (dialog) => {
    alerts.push(dialog.message());
    await dialog.accept();
  });
  await setDocumentName(page, 'A');
  await page.click('#library-save-btn');
  const before = await panel(page);
  assert.equal(await fillStorage(page), 'QuotaExceededError');

  // Overwriting the active entry with a document far longer than the first one: it cannot fit.
  await setDocumentName(page, `A${' and more'.repeat(4000)}`);
  await page.keyboard.press('Control+s');
  assert.deepEqual(await panel(page), before);
  // A new entry, told in English this time.
  await page.evaluate(() => {
    window.__lumivex.state.language = 'en';
    window.__lumivex.state._activeLibraryId = 'lib_gone';
  });
  await page.click('#library-save-btn');
  assert.deepEqual(await panel(page), { ...before, activeId: 'lib_gone' });
  assert.equal(alerts.length, 2);
  assert.ok(alerts[0].startsWith('ライブラリに保存できませんでした'), alerts[0]);
  assert.ok(alerts[1].startsWith('Could not save to the library'), alerts[1]);
  await page.context().close();
});

test('a storage that throws on every access leaves an empty, working panel', async () => {
  const page = await openEditor({
    init: () => {
      const fail = () => {
        throw new DOMException('denied', 'SecurityError');
      };
      for (const name of ['getItem', 'setItem', 'removeItem']) Storage.prototype[name] = fail;
      Object.defineProperty(window, 'localStorage', { get: fail, configurable: true });
    },
  });
  await page.click('#library-save-btn');
  const seen = await page.evaluate(() => document.getElementById('library-empty')?.textContent ?? null);
  assert.ok(seen);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// A stand-in for the desktop shell's call bridge that records every command.
function fakeShell(refuse) {
  return `
    window.__shellCalls = [];
    window.__lumivexBridge = {
      label: 'main',
      invoke(cmd, args) {
        window.__shellCalls.push([cmd, args]);
        return ${refuse} ? Promise.reject('not allowed') : Promise.resolve(null);
      },
    };`;
}

test('inside the desktop shell the window title follows the active entry', async () => {
  const page = await openEditor({ init: fakeShell(false) });
  page.on('dialog', (dialog) => dialog.accept());
  const titles = () => page.evaluate(() => window.__shellCalls.map(([cmd, args]) => [cmd, args.label, args.value]));
  await setDocumentName(page, 'A');
  await page.click('#library-save-btn');
  await row(page, 0).locator('button[title="名前変更"]').click();
  await page.locator('.library-item-name-input').fill('B');
  await page.locator('.library-item-name-input').press('Enter');
  await row(page, 0).locator('.delete-btn').click();
  await page.waitForFunction(() => window.__shellCalls.length === 3);
  assert.deepEqual(await titles(), [
    ['plugin:window|set_title', 'main', `A - ${APP_TITLE}`],
    ['plugin:window|set_title', 'main', `B - ${APP_TITLE}`],
    ['plugin:window|set_title', 'main', APP_TITLE],
  ]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a refused window title leaves the page title set and shows nothing', async () => {
  const page = await openEditor({ init: fakeShell(true) });
  await setDocumentName(page, 'A');
  await page.click('#library-save-btn');
  await page.waitForFunction(() => window.__shellCalls.length === 1);
  await page.waitForTimeout(100);
  assert.equal(await page.title(), `A - ${APP_TITLE}`);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
