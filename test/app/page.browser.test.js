// The whole page in Chromium: start-up, autosave, undo and redo by keyboard, resource release
// over many rebuilds, and the viewer's size.
import test, { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { countLitPixels, useEditorPage } from '../support/browser.js';
import { chainLevel, nestedChain } from '../support/nested-chain.js';
import { hostileDocument } from '../support/hostile-documents.js';

const openEditor = useEditorPage({ before, after });

const nextFrame = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done())));

const snapshot = (page) =>
  page.evaluate(() => ({
    config: JSON.stringify(window.__lumivex.state.config),
    autosave: localStorage.getItem('lumivex-autosave-nivo'),
    undo: window.__lumivex.history.undoList.length,
    redo: window.__lumivex.history.redoList.length,
  }));

test('a first run shows the Japanese interface and draws the blank document, which is autosaved', async () => {
  const page = await openEditor();
  const seen = await page.evaluate(() => ({
    title: document.title,
    overlay: document.getElementById('overlay-title')?.textContent,
    language: window.__lumivex.state.language,
    name: window.__lumivex.state.config.name,
    developerMode: window.__lumivex.state.developerMode,
    canvasInViewer: document.querySelector('#viewer-panel > canvas') !== null,
  }));
  assert.deepEqual(seen, {
    title: 'ルミヴェクス NIVO',
    overlay: 'ルミヴェクス NIVO',
    language: 'ja',
    name: '新規アルカニクス',
    developerMode: false,
    canvasInViewer: true,
  });
  assert.ok((await countLitPixels(page, '#viewer-panel canvas')) > 2000, 'the figure is drawn');
  const stored = await snapshot(page);
  assert.equal(stored.autosave, stored.config);
  assert.equal(stored.undo, 1);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('an edit is undone with Ctrl+Z and redone with Ctrl+Y and Ctrl+Shift+Z', async () => {
  const page = await openEditor();
  const start = await snapshot(page);
  await page.evaluate(() => {
    const { state, rebuild } = window.__lumivex;
    state.config.layers[0].children[0].params = { ...state.config.layers[0].children[0].params, radius: 0.42 };
    rebuild();
  });
  const edited = await snapshot(page);
  assert.notEqual(edited.config, start.config);
  assert.equal(edited.autosave, edited.config);

  await page.keyboard.press('Control+z');
  const undone = await snapshot(page);
  assert.equal(undone.config, start.config);
  assert.equal(undone.autosave, start.config);
  assert.deepEqual([undone.undo, undone.redo], [1, 1]);

  await page.keyboard.press('Control+z');
  assert.equal((await snapshot(page)).config, start.config, 'the first document cannot be undone');

  await page.keyboard.press('Control+y');
  const redone = await snapshot(page);
  assert.equal(redone.config, edited.config);
  assert.equal(redone.autosave, edited.config);

  await page.keyboard.press('Control+z');
  await page.keyboard.press('Control+Shift+Z');
  assert.equal((await snapshot(page)).config, edited.config);

  await page.keyboard.press('Control+z');
  await page.keyboard.press('Control+Z'); // Caps Lock without Shift: no shortcut
  assert.equal((await snapshot(page)).config, start.config);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a theme picked from its list sets its colours with one undo step in its event, and the panel follows after it', async () => {
  const page = await openEditor();
  await page.evaluate(() =>
    [...document.querySelectorAll('#layer-panel-body .lp-layer-name')].find((n) => n.textContent === 'arcanix-1').click(),
  );
  const start = await snapshot(page);
  const seen = await page.evaluate(async () => {
    const { state, history } = window.__lumivex;
    const circle = state.config.layers[0];
    const list = () =>
      [...document.querySelectorAll('#gui-container .controller.option')]
        .find((c) => c.querySelector('.name').textContent === 'カラーテーマ')
        .querySelector('select');
    const select = list();
    select.selectedIndex = [...select.options].findIndex((o) => o.textContent === '炎');
    select.dispatchEvent(new Event('change'));
    const during = {
      theme: circle._colorTheme,
      colours: [circle.baseColor, circle.subColor],
      undo: history.undoList.length,
      listInPage: select.isConnected,
    };
    await new Promise((done) => setTimeout(done, 0));
    const shown = list();
    return {
      during,
      after: {
        undo: history.undoList.length,
        listInPage: select.isConnected,
        shown: shown.options[shown.selectedIndex].textContent,
      },
    };
  });
  assert.deepEqual(seen, {
    during: { theme: 'fire', colours: ['#ff4400', '#ffcc00'], undo: start.undo + 1, listInPage: true },
    after: { undo: start.undo + 1, listInPage: false, shown: '炎' },
  });
  assert.equal((await snapshot(page)).autosave, (await snapshot(page)).config);
  await page.keyboard.press('Control+z');
  assert.equal((await snapshot(page)).config, start.config, 'one undo step takes the pick back');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a stored autosave is shown and the stored language "en" names a new document in English', async () => {
  const page = await openEditor({
    init: () => {
      if (!sessionStorage.getItem('seeded')) {
        sessionStorage.setItem('seeded', '1');
        localStorage.setItem('lumivex-language', 'en');
      }
    },
  });
  const first = await page.evaluate(() => [window.__lumivex.state.config.name, document.title]);
  assert.deepEqual(first, ['New Arcanix', 'Lumivex NIVO']);

  await page.evaluate(() => {
    window.__lumivex.state.config.name = 'Kept';
    window.__lumivex.rebuild();
  });
  await page.reload();
  await page.waitForFunction(() => window.__lumivex);
  const second = await page.evaluate(() => ({
    name: window.__lumivex.state.config.name,
    undo: window.__lumivex.history.undoList.length,
  }));
  assert.deepEqual(second, { name: 'Kept', undo: 1 });
  await page.keyboard.press('Control+z');
  assert.equal(await page.evaluate(() => window.__lumivex.state.config.name), 'Kept');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a storage that throws on every access still starts, draws and edits', async () => {
  const page = await openEditor({
    init: () => {
      const fail = () => {
        throw new DOMException('denied', 'SecurityError');
      };
      for (const name of ['getItem', 'setItem', 'removeItem', 'clear', 'key']) Storage.prototype[name] = fail;
      Object.defineProperty(window, 'localStorage', { get: fail, configurable: true });
    },
  });
  const seen = await page.evaluate(() => {
    const { state, rebuild, history } = window.__lumivex;
    const name = state.config.name;
    state.config.name = 'edited';
    rebuild();
    return { name, language: state.language, undo: history.undoList.length };
  });
  assert.deepEqual(seen, { name: '新規アルカニクス', language: 'ja', undo: 2 });
  assert.ok((await countLitPixels(page, '#viewer-panel canvas')) > 2000);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('300 rebuilds leave the renderer holding as many geometries and textures as before', async () => {
  const page = await openEditor({ viewport: { width: 360, height: 240 } });
  await page.evaluate(() => {
    window.__lumivex.state._selectedLayerId = window.__lumivex.state.config.layers[0].id;
  });
  await nextFrame(page);
  await nextFrame(page);
  const memory = () => page.evaluate(() => ({ ...window.__lumivex.viewer.renderer.info.memory }));
  const before = await memory();
  assert.ok(await page.evaluate(() => window.__lumivex.viewer.highlight?.visible), 'the outline is drawn');
  await page.evaluate(async () => {
    const { rebuild, viewer } = window.__lumivex;
    for (let i = 0; i < 300; i += 1) {
      rebuild();
      // Only drawn graphs reach the renderer's count, and a software draw of a fresh graph
      // is slow: every tenth is drawn, every fiftieth by the page's own frame (outline too).
      if (i % 50 === 0) await new Promise((done) => requestAnimationFrame(done));
      else if (i % 10 === 0) viewer.renderer.render(viewer.scene, viewer.camera);
    }
  });
  await nextFrame(page);
  assert.deepEqual(await memory(), before);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

const viewerSize = (page) =>
  page.evaluate(() => {
    const panel = document.getElementById('viewer-panel').getBoundingClientRect();
    const canvas = document.querySelector('#viewer-panel canvas');
    const { camera } = window.__lumivex.viewer;
    return {
      panel: [Math.floor(panel.width), Math.floor(panel.height)],
      canvas: [canvas.width / devicePixelRatio, canvas.height / devicePixelRatio],
      aspect: camera.aspect,
    };
  });

function assertFollows(size, message) {
  assert.deepEqual(size.canvas, size.panel, message);
  assert.ok(Math.abs(size.aspect - size.panel[0] / size.panel[1]) < 1e-9, message);
}

async function drag(page, id, dx, dy) {
  const box = await page.locator(`#${id}`).boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + dx / 2, y + dy / 2);
  await page.mouse.move(x + dx, y + dy);
  await page.mouse.up();
  return { x: x + dx, y: y + dy };
}

const rectOf = (page, id) => page.evaluate((el) => document.getElementById(el).getBoundingClientRect().toJSON(), id);

test('the viewer follows a window resize and the library and editor splitters', async () => {
  const page = await openEditor();
  const start = await viewerSize(page);
  assertFollows(start, 'at start');

  await page.setViewportSize({ width: 1000, height: 640 });
  await nextFrame(page);
  const resized = await viewerSize(page);
  assertFollows(resized, 'after a window resize');
  assert.ok(resized.panel[0] < start.panel[0]);

  const root = await rectOf(page, 'app-root');
  const editorBefore = (await rectOf(page, 'editor-panel')).width;
  const end = await drag(page, 'panel-splitter', -100, 0);
  const editorAfter = (await rectOf(page, 'editor-panel')).width;
  assert.equal(editorAfter, Math.round(root.right - end.x));
  const afterEditor = await viewerSize(page);
  assertFollows(afterEditor, 'after the editor splitter');
  assert.equal(afterEditor.panel[0], resized.panel[0] - (editorAfter - editorBefore));

  const libraryBefore = (await rectOf(page, 'library-panel')).width;
  const libraryEnd = await drag(page, 'library-splitter', 60, 0);
  const libraryAfter = (await rectOf(page, 'library-panel')).width;
  assert.equal(libraryAfter, Math.round(libraryEnd.x - root.left));
  const afterLibrary = await viewerSize(page);
  assertFollows(afterLibrary, 'after the library splitter');
  assert.equal(afterLibrary.panel[0], afterEditor.panel[0] - (libraryAfter - libraryBefore));

  const cursor = await page.evaluate(() => document.body.style.cursor);
  assert.equal(cursor, '', 'the page cursor is cleared after a drag');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// Counts the size changes of every canvas once it holds a WebGL context: each one reallocates
// the drawing buffer, which a software-rendered context pays for dearly at start.
function countDrawingBufferResizes() {
  const resizes = new WeakMap();
  window.__drawingBufferResizes = (canvas) => resizes.get(canvas) ?? 0;
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
    const context = getContext.call(this, kind, ...rest);
    if (context && /webgl/.test(kind) && !resizes.has(this)) resizes.set(this, 0);
    return context;
  };
  for (const name of ['width', 'height']) {
    const { get, set } = Object.getOwnPropertyDescriptor(HTMLCanvasElement.prototype, name);
    Object.defineProperty(HTMLCanvasElement.prototype, name, {
      get,
      set(value) {
        if (resizes.has(this)) resizes.set(this, resizes.get(this) + 1);
        set.call(this, value);
      },
      configurable: true,
    });
  }
}

test('at start the viewer\'s drawing buffer is made at the panel\'s size and not resized', async () => {
  const page = await openEditor({ init: countDrawingBufferResizes });
  await nextFrame(page);
  assertFollows(await viewerSize(page), 'at start');
  const resizes = await page.evaluate(() => window.__drawingBufferResizes(document.querySelector('#viewer-panel canvas')));
  assert.equal(resizes, 0);
  await page.setViewportSize({ width: 1000, height: 640 });
  await nextFrame(page);
  assertFollows(await viewerSize(page), 'after a window resize');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the layer list splitter sets the list height and keeps the viewer size', async () => {
  const page = await openEditor();
  const start = await viewerSize(page);
  const height = async () => (await rectOf(page, 'layer-panel')).height;
  const editor = await rectOf(page, 'editor-panel');
  const end = await drag(page, 'layer-gui-splitter', 0, 120);
  assert.equal(await height(), Math.round(end.y - editor.top));
  assert.deepEqual(await viewerSize(page), start);
  await drag(page, 'layer-gui-splitter', 0, -2000);
  assert.equal(await height(), 80);
  await page.context().close();
});

test('every rebuild restarts the animation time, which the frames then advance', async () => {
  const page = await openEditor({ viewport: { width: 480, height: 320 } });
  await nextFrame(page);
  await nextFrame(page);
  const times = await page.evaluate(async () => {
    const { viewer, rebuild } = window.__lumivex;
    const before = viewer.totalTime;
    rebuild();
    const reset = viewer.totalTime;
    await new Promise((done) => setTimeout(done, 300));
    await new Promise((done) => requestAnimationFrame(done));
    return { before, reset, later: viewer.totalTime };
  });
  assert.ok(times.before > 0);
  assert.equal(times.reset, 0);
  assert.ok(times.later >= 0.25, `advanced to ${times.later}`);
  await page.context().close();
});

test('undo and redo keep the selection only while its layer exists', async () => {
  const page = await openEditor({ viewport: { width: 480, height: 320 } });
  const selections = await page.evaluate(() => {
    const { state, rebuild } = window.__lumivex;
    const circle = state.config.layers[0];
    const chosen = circle.children[0].id;
    state._selectedLayerId = chosen;
    circle.children.splice(0, 1);
    rebuild();
    return chosen;
  });
  const selected = () => page.evaluate(() => window.__lumivex.state._selectedLayerId);
  await page.keyboard.press('Control+z');
  assert.equal(await selected(), selections);
  await page.keyboard.press('Control+y');
  assert.equal(await selected(), null);
  await page.context().close();
});

test('a document that fails to assemble shows nothing, is still autosaved, and undo brings the figure back', async () => {
  const page = await openEditor({ viewport: { width: 640, height: 400 } });
  // Console messages reach the test asynchronously: wait for this one rather than race it.
  const logged = page.waitForEvent('console', {
    predicate: (msg) => msg.text().startsWith('Build failed:'),
    timeout: 60000,
  });
  await page.evaluate(() => {
    const { viewer, state, rebuild } = window.__lumivex;
    const assemble = viewer.assembler.assemble.bind(viewer.assembler);
    viewer.assembler.assemble = (config) => {
      if (config.name === 'broken') throw new Error('cannot assemble');
      return assemble(config);
    };
    state.config.name = 'broken';
    rebuild();
  });
  const failed = await page.evaluate(() => ({
    root: window.__lumivex.viewer.currentCircle,
    saved: JSON.parse(localStorage.getItem('lumivex-autosave-nivo')).name,
    undo: window.__lumivex.history.undoList.length,
  }));
  assert.deepEqual(failed, { root: null, saved: 'broken', undo: 2 });
  assert.equal(await countLitPixels(page, '#viewer-panel canvas'), 0);
  await logged;

  await page.keyboard.press('Control+z');
  assert.equal(await page.evaluate(() => window.__lumivex.state.config.name), '新規アルカニクス');
  assert.ok((await countLitPixels(page, '#viewer-panel canvas')) > 300, 'the figure is drawn again'); // about 1,000 lit pixels at this small viewport
  await page.context().close();
});

test('a 2,000-deep autosave starts the page; the list has a row for every level, the folders show what they can and say so, and it stays whole while the figure is built as deep as it can be', async () => {
  const depth = 2000;
  const chain = nestedChain(depth, (level) => ({ id: `c${level}`, type: 'Group', style: 'Container' }));
  chainLevel(chain, depth).children = [{ id: 'ring', type: 'Ring', style: 'Band', params: {} }];
  const config = { type: 'custom', name: 'deep', layers: [chain] };
  const page = await openEditor({
    init: `localStorage.setItem('lumivex-autosave-nivo', ${JSON.stringify(JSON.stringify(config))});`,
  });
  const rows = () =>
    page.evaluate(() =>
      [...document.querySelectorAll('#layer-panel-body .lp-ax-header, #layer-panel-body .lp-child-row')].map(
        (row) => row.querySelector('.lp-layer-name').textContent,
      ),
    );
  const notes = (selector) =>
    page.evaluate((s) => [...document.querySelectorAll(`${s} .lp-depth-note`)].map((n) => n.textContent), selector);
  assert.deepEqual(await rows(), [...Array.from({ length: depth }, (_, i) => `c${i + 1}`), 'ring']);
  assert.deepEqual(await notes('#layer-panel-body'), []);

  // The circle's folder shows eight levels of folders and the note below the last.
  await page.locator('#layer-panel-body .lp-ax-header').click();
  const titles = () =>
    page.evaluate(() =>
      [...document.querySelectorAll('#gui-container .lil-gui .title')]
        .map((title) => title.textContent)
        .filter((text) => text.startsWith('Arcanix: ')),
    );
  assert.deepEqual(await titles(), Array.from({ length: 8 }, (_, i) => `Arcanix: c${i + 1}`));
  assert.deepEqual(await notes('#gui-container'), ['これより深い階層はここには表示されません。']);

  // The deepest circle's row opens its own folder.
  const deepest = page.locator('#layer-panel-body .lp-child-row').filter({ has: page.locator('.lp-layer-name', { hasText: /^c2000$/ }) });
  await deepest.locator('.lp-layer-name').click();
  assert.equal((await titles())[0], 'Arcanix: c2000');
  assert.equal(await page.evaluate(() => window.__lumivex.state._selectedLayerId), 'c2000');

  const depths = await page.evaluate(() => {
    const depthOf = (layers) => {
      let depth = 0;
      for (let record = layers[0]; record; record = record.children?.[0]) depth += 1;
      return depth;
    };
    return [
      depthOf(window.__lumivex.state.config.layers),
      depthOf(JSON.parse(localStorage.getItem('lumivex-autosave-nivo')).layers),
    ];
  });
  assert.deepEqual(depths, [depth + 1, depth + 1], 'the document and its autosave keep every level');
  // The figure is built 1,200 levels deep: the rest of the chain is skipped with one line.
  assert.equal(page.errors.length, 1, page.errors.join('\n'));
  assert.match(page.errors[0], /^\[ArcanixAssembler\] Error creating layer c1201: /);
  await page.context().close();
});

test('an autosave of four nested layers each repeated 40 times starts, lists its layers and stays editable', async () => {
  const { text } = hostileDocument('four nested layers each repeated 40 times');
  const page = await openEditor({
    viewport: { width: 640, height: 400 },
    init: `if (!sessionStorage.getItem('seeded')) {
      sessionStorage.setItem('seeded', '1');
      localStorage.setItem('lumivex-autosave-nivo', ${JSON.stringify(text)});
    }`,
  });
  const started = await page.evaluate(() => ({
    rows: [...document.querySelectorAll('#layer-panel-body .lp-layer-name')].map((name) => name.textContent),
    drawn: window.__lumivex.viewer.currentCircle !== null,
    repeats: JSON.parse(localStorage.getItem('lumivex-autosave-nivo')).layers[0].children[0].repeat.count,
  }));
  assert.ok(started.rows.includes('arcanix-1') && started.rows.includes('level-1'), started.rows.join());
  assert.deepEqual([started.drawn, started.repeats], [true, 40], 'assembled, and the document is kept whole');
  assert.ok(page.errors.length > 0);
  for (const error of page.errors) assert.match(error, /^\[ArcanixAssembler\] Error creating layer level-1:/);

  // One copy of each of the two outer layers fits: the figure draws at the next edit.
  await page.evaluate(() => {
    const { state, rebuild } = window.__lumivex;
    const outer = state.config.layers[0].children[0];
    outer.repeat.count = 1;
    outer.children[0].repeat.count = 1;
    rebuild();
  });
  assert.ok((await countLitPixels(page, '#viewer-panel canvas')) > 300, 'the figure is drawn');
  await page.context().close();
});
