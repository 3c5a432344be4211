// The header in the whole page: pop-overs opening and closing, their contents, and the
// settings dialog with its language and developer-mode choices.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { useEditorPage } from '../support/browser.js';

const openEditor = useEditorPage({ before, after });

// Which pop-overs are open and which header buttons are marked active.
const headerState = (page) =>
  page.evaluate(() => ({
    open: [...document.querySelectorAll('.hdr-popover.open')].map((el) => el.id),
    active: [...document.querySelectorAll('.hdr-btn.active')].map((el) => el.id),
    settingsShown: ['settings-overlay', 'settings-modal'].map(
      (id) => !document.getElementById(id).classList.contains('settings-hidden'),
    ),
  }));

// The rows of one pop-over's panel, top to bottom, as a person sees them.
const panelRows = (page, popover) =>
  page.evaluate((id) => {
    const host = document.getElementById(id);
    return [...host.querySelectorAll('.controller, .lil-gui > .title')].map((el) => {
      if (el.classList.contains('title')) return { title: el.textContent.trim() };
      const kind = ['function', 'option', 'boolean', 'number'].find((k) => el.classList.contains(k));
      return { name: el.querySelector('.name').textContent, kind, shown: el.style.display !== 'none' };
    });
  }, popover);

// lil-gui opens a folder over two animation frames and a height transition.
async function openOptionsFolder(page) {
  await page.click('#png-popover .lil-gui .lil-gui > .title');
  await page.waitForFunction(() => {
    const folder = document.querySelector('#png-popover .lil-gui .lil-gui');
    return !folder.classList.contains('closed') && !folder.classList.contains('transition');
  });
}

test('a header button opens its pop-over, a second click or a click outside the header closes it', async () => {
  const page = await openEditor();
  assert.deepEqual(await headerState(page), { open: [], active: [], settingsShown: [false, false] });

  await page.click('#hdr-png-btn');
  assert.deepEqual((await headerState(page)).open, ['png-popover']);
  assert.deepEqual((await headerState(page)).active, ['hdr-png-btn']);
  assert.ok(await page.isVisible('#png-popover .lil-gui'));

  await page.click('#hdr-png-btn');
  assert.deepEqual((await headerState(page)).open, [], 'a second click closes it');

  await page.click('#hdr-png-btn');
  await page.click('#hdr-project-btn');
  const switched = await headerState(page);
  assert.deepEqual([switched.open, switched.active], [['project-popover'], ['hdr-project-btn']]);

  await page.click('#hdr-3d-btn');
  assert.deepEqual((await headerState(page)).open, ['3d-popover']);

  await page.click('#hdr-title');
  assert.deepEqual((await headerState(page)).open, ['3d-popover'], 'a click elsewhere in the header keeps it');

  await page.mouse.click(600, 500); // the viewer
  assert.deepEqual(await headerState(page), { open: [], active: [], settingsShown: [false, false] });
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('working in an open pop-over leaves it open', async () => {
  const page = await openEditor();
  await page.click('#hdr-png-btn');
  await openOptionsFolder(page);
  const slider = page.locator('#png-popover .controller.number:not([style*="none"]) .slider').first();
  const box = await slider.boundingBox();
  await page.mouse.click(box.x + box.width * 0.75, box.y + box.height / 2);
  assert.deepEqual((await headerState(page)).open, ['png-popover']);
  const frames = await page.evaluate(() => window.__lumivex.state.pngFrameCount);
  assert.ok(frames > 30, `the slider wrote the frame count (${frames})`);
  await page.context().close();
});

test('the settings button shows the dialog above an open pop-over; a click on its overlay hides both', async () => {
  const page = await openEditor();
  await page.click('#hdr-project-btn');
  await page.click('#hdr-settings-btn');
  assert.deepEqual(await headerState(page), {
    open: ['project-popover'],
    active: ['hdr-project-btn'],
    settingsShown: [true, true],
  });
  await page.mouse.click(20, 700); // the overlay, away from the dialog
  assert.deepEqual(await headerState(page), { open: [], active: [], settingsShown: [false, false] });

  await page.click('#hdr-settings-btn');
  await page.click('#settings-close-btn');
  assert.deepEqual((await headerState(page)).settingsShown, [false, false]);
  await page.context().close();
});

test('the pop-overs hold their rows in order, the options folder closed', async () => {
  const page = await openEditor();
  const png = await panelRows(page, 'png-popover');
  assert.deepEqual(png, [
    { title: 'Controls' },
    { name: 'PNGを書き出し', kind: 'function', shown: true },
    { name: 'サイドビューPNG出力', kind: 'function', shown: true },
    { name: 'テクスチャPNG出力', kind: 'function', shown: true },
    { title: 'PNG解像度 / Options' },
    { name: 'PNG解像度', kind: 'option', shown: true },
    { name: '透過背景（PNGのみ）', kind: 'boolean', shown: true },
    { name: '視認性ブースト（PNGのみ）', kind: 'option', shown: true },
    { name: 'ブースト不透明度倍率（PNGのみ）', kind: 'number', shown: false },
    { name: 'ブースト最小不透明度（PNGのみ）', kind: 'number', shown: false },
    { name: 'ブースト加算上限（PNGのみ）', kind: 'number', shown: false },
    { name: 'フレーム数', kind: 'number', shown: true },
    { name: 'アニメーション秒数', kind: 'number', shown: true },
  ]);
  const folderClosed = await page.evaluate(
    () => document.querySelector('#png-popover .lil-gui .lil-gui').classList.contains('closed'),
  );
  assert.equal(folderClosed, true);
  const choices = await page.evaluate(() => {
    const selects = document.querySelectorAll('#png-popover .controller.option select');
    return [...selects].map((s) => [...s.options].map((o) => o.textContent));
  });
  assert.deepEqual(choices, [
    ['512', '1024', '2048', '4096'],
    ['なし', '弱', '中', '強', 'カスタム'],
  ]);

  assert.deepEqual(await panelRows(page, 'project-popover'), [
    { title: 'Controls' },
    { name: 'JSONを書き出し', kind: 'function', shown: true },
    { name: 'JSONを読み込み', kind: 'function', shown: true },
    { name: '保存データをクリア', kind: 'function', shown: true },
  ]);
  const model = await panelRows(page, '3d-popover');
  assert.deepEqual(model[0], { title: 'Controls' });
  const hasGlb = await page.evaluate(() => typeof window.__lumivex.state.exportGLB === 'function');
  assert.deepEqual(model.slice(1), hasGlb ? [{ name: 'GLBを書き出し', kind: 'function', shown: true }] : []);
  const widths = await page.$$eval('.hdr-popover > .lil-gui', (els) => els.map((el) => el.getBoundingClientRect().width));
  assert.deepEqual(widths, [240, 240, 240]);
  await page.context().close();
});

test('a boost preset copies its values and hides the sliders; custom shows them with those values', async () => {
  const page = await openEditor();
  const boostValues = () =>
    page.evaluate(() => {
      const { state } = window.__lumivex;
      return [state.pngBoostOpacityScale, state.pngBoostMinOpacity, state.pngBoostAdditiveCap];
    });
  const slidersShown = async () => (await panelRows(page, 'png-popover')).slice(8, 11).map((row) => row.shown);
  const shownValues = () =>
    page.$$eval('#png-popover .controller.number input', (inputs) => inputs.slice(0, 3).map((el) => Number(el.value)));

  assert.deepEqual(await boostValues(), [1, 0, 1], 'the first build copies the "none" preset');
  await page.click('#hdr-png-btn');
  await openOptionsFolder(page);
  const boost = page.locator('#png-popover .controller.option select').nth(1);

  await boost.selectOption({ label: '弱' });
  assert.equal(await page.evaluate(() => window.__lumivex.state.pngVisibilityBoost), 'weak');
  assert.deepEqual(await boostValues(), [1.18, 0.2, 0.72]);
  assert.deepEqual(await slidersShown(), [false, false, false]);

  await boost.selectOption({ label: 'カスタム' });
  assert.deepEqual(await slidersShown(), [true, true, true]);
  assert.deepEqual(await shownValues(), [1.18, 0.2, 0.72], 'custom starts from the values last copied');

  await boost.selectOption({ label: '強' });
  assert.deepEqual(await boostValues(), [1.48, 0.4, 0.84]);
  assert.deepEqual(await slidersShown(), [false, false, false]);
  await page.context().close();
});

test('choosing English relabels the page at once and is kept for the next run', async () => {
  const page = await openEditor();
  assert.equal(await page.textContent('#layer-panel-title'), 'レイヤー');
  await page.click('#hdr-settings-btn');
  await page.selectOption('#settings-modal-body select', 'en');
  // The relabelling runs after the list's change event.
  await page.evaluate(() => new Promise((done) => setTimeout(done, 0)));
  const seen = await page.evaluate(() => ({
    language: window.__lumivex.state.language,
    stored: localStorage.getItem('lumivex-language'),
    overlay: document.getElementById('overlay-title').textContent,
    title: document.getElementById('settings-modal-title').textContent,
    labels: [...document.querySelectorAll('#settings-modal-body .settings-label')].map((el) => el.textContent),
    options: [...document.querySelectorAll('#settings-modal-body option')].map((el) => [el.value, el.textContent]),
    selected: document.querySelector('#settings-modal-body select').value,
    library: document.getElementById('library-title').textContent,
    layers: document.getElementById('layer-panel-title').textContent,
    dialogShown: !document.getElementById('settings-modal').classList.contains('settings-hidden'),
  }));
  assert.deepEqual(seen, {
    language: 'en',
    stored: 'en',
    overlay: 'Lumivex NIVO',
    title: '\u2699\uFE0F Settings',
    labels: ['Language', 'Developer Mode (Experimental)'],
    options: [
      ['ja', 'Japanese'],
      ['en', 'English'],
    ],
    selected: 'en',
    library: 'Library',
    layers: 'Layers',
    dialogShown: true,
  });
  const project = (await panelRows(page, 'project-popover')).map((row) => row.name ?? row.title);
  assert.deepEqual(project, ['Controls', 'Export .json', 'Import .json', 'Clear Saved Data']);
  assert.equal((await panelRows(page, 'png-popover'))[4].title, 'PNG Resolution / Options');

  await page.reload();
  await page.waitForFunction(() => window.__lumivex);
  const again = await page.evaluate(() => ({
    language: window.__lumivex.state.language,
    selected: document.querySelector('#settings-modal-body select').value,
    title: document.getElementById('settings-modal-title').textContent,
  }));
  assert.deepEqual(again, { language: 'en', selected: 'en', title: '\u2699\uFE0F Settings' });
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the developer-mode switch is stored and rebuilds the pop-overs, changing nothing else', async () => {
  const page = await openEditor();
  await page.click('#hdr-png-btn');
  await openOptionsFolder(page);
  await page.evaluate(() => {
    window.__lumivex.state.pngVisibilityBoost = 'medium';
    window.__lumivex.state.pngBoostOpacityScale = 1.9;
    for (const el of document.querySelectorAll('.hdr-popover > .lil-gui')) el.dataset.old = '1';
  });
  const configBefore = await page.evaluate(() => JSON.stringify(window.__lumivex.state.config));

  await page.click('#hdr-settings-btn');
  await page.check('#settings-modal-body input[type="checkbox"]');
  const seen = await page.evaluate(() => ({
    developerMode: window.__lumivex.state.developerMode,
    stored: localStorage.getItem('lumivex-developer-mode'),
    oldPanels: document.querySelectorAll('.hdr-popover [data-old]').length,
    panels: document.querySelectorAll('.hdr-popover > .lil-gui').length,
    pngOpen: document.getElementById('png-popover').classList.contains('open'),
    folderClosed: document.querySelector('#png-popover .lil-gui .lil-gui').classList.contains('closed'),
    boost: window.__lumivex.state.pngBoostOpacityScale,
    config: JSON.stringify(window.__lumivex.state.config),
  }));
  assert.deepEqual(seen, {
    developerMode: true,
    stored: '1',
    oldPanels: 0,
    panels: 3,
    pngOpen: false, // the click in the dialog lies outside the header
    folderClosed: true,
    boost: 1.32, // the rebuild copies the current preset again
    config: configBefore,
  });

  await page.reload();
  await page.waitForFunction(() => window.__lumivex);
  assert.equal(await page.evaluate(() => window.__lumivex.state.developerMode), true);
  assert.equal(await page.isChecked('#settings-modal-body input[type="checkbox"]'), true);
  await page.click('#hdr-settings-btn');
  await page.uncheck('#settings-modal-body input[type="checkbox"]');
  assert.equal(await page.evaluate(() => window.__lumivex.state.developerMode), false);
  assert.equal(await page.evaluate(() => localStorage.getItem('lumivex-developer-mode')), '0');
  await page.context().close();
});
