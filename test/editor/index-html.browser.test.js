import test from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { launchBrowser, openPage, REPO_ROOT } from '../support/browser.js';
import { readIndexHtml } from './support/page-source.js';
import { phraseBreaksOf } from '../support/drawn-lines.js';

// The layout alone: the page script is left out, so nothing but the markup and its style sheet
// decides what is drawn where.
const LAYOUT_HTML = readIndexHtml().replace(/<script type="module"[^>]*><\/script>/, '');
const LIL_GUI_PATH = join(REPO_ROOT, 'node_modules', 'lil-gui', 'dist', 'lil-gui.umd.js');

let browser;
test.before(async () => {
  browser = await launchBrowser();
});
test.after(async () => {
  await browser?.close();
});

async function openLayout(viewport = { width: 1280, height: 800 }) {
  const page = await openPage(browser, 'about:blank', { viewport });
  await page.setContent(LAYOUT_HTML);
  return page;
}

function box(page, selector) {
  return page.$eval(selector, (element) => {
    const r = element.getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height, right: r.right, bottom: r.bottom };
  });
}

// The id of the element drawn at a point, or of its nearest ancestor with an id.
function idAt(page, x, y) {
  return page.evaluate(
    ([px, py]) => {
      let element = document.elementFromPoint(px, py);
      while (element && !element.id) element = element.parentElement;
      return element?.id ?? null;
    },
    [x, y],
  );
}

test('the header stays 36px high and the body fills the rest without scrolling the page', async () => {
  for (const viewport of [
    { width: 1280, height: 800 },
    { width: 900, height: 420 },
  ]) {
    const page = await openLayout(viewport);
    // Fill every scrolling region well past its height.
    await page.evaluate(() => {
      const filler = () => Object.assign(document.createElement('div'), { style: 'height: 2000px' });
      for (const id of ['library-list', 'layer-panel-body', 'gui-container', 'png-popover', 'settings-modal-body']) {
        document.getElementById(id).append(filler());
      }
    });
    const header = await box(page, '#app-header');
    const body = await box(page, '#app-body');
    assert.equal(header.height, 36, `header at ${viewport.height}`);
    assert.equal(body.y, 36);
    assert.equal(body.height, viewport.height - 36);
    const pageScroll = await page.evaluate(() => ({
      height: document.scrollingElement.scrollHeight,
      width: document.scrollingElement.scrollWidth,
    }));
    assert.equal(pageScroll.height, viewport.height);
    assert.equal(pageScroll.width, viewport.width);
    for (const id of ['library-list', 'layer-panel-body', 'gui-container', 'png-popover', 'settings-modal']) {
      const scrolls = await page.$eval(`#${id}`, (element) => {
        element.closest('.settings-hidden')?.classList.remove('settings-hidden');
        return element.scrollHeight > element.clientHeight && getComputedStyle(element).overflowY === 'auto';
      });
      assert.ok(scrolls, `${id} scrolls inside itself`);
    }
    await page.close();
  }
});

test('the panels sit side by side at their starting widths', async () => {
  const page = await openLayout();
  const library = await box(page, '#library-panel');
  const librarySplitter = await box(page, '#library-splitter');
  const viewer = await box(page, '#viewer-panel');
  const panelSplitter = await box(page, '#panel-splitter');
  const editor = await box(page, '#editor-panel');
  const layerPanel = await box(page, '#layer-panel');
  const layerSplitter = await box(page, '#layer-gui-splitter');
  const gui = await box(page, '#gui-container');
  assert.deepEqual([library.x, library.width], [0, 220]);
  assert.deepEqual([librarySplitter.x, librarySplitter.width], [220, 8]);
  assert.equal(viewer.x, 228);
  assert.equal(viewer.width, 1280 - 220 - 8 - 12 - 320);
  assert.equal(panelSplitter.width, 12);
  assert.deepEqual([editor.right, editor.width], [1280, 320]);
  assert.deepEqual([layerPanel.y, layerPanel.height], [36, 220]);
  assert.deepEqual([layerSplitter.y, layerSplitter.height], [256, 6]);
  assert.deepEqual([gui.y, gui.bottom], [262, 800]);
  await page.close();
});

test('below their starting widths the side panels give way to their minimums and stay in the window', async () => {
  // Each as the splitters leave it: at its start, and dragged out on a wide window, then the
  // window made as narrow as the three minimums and the splitters (720px) and 336px high.
  for (const [name, widen, layersHeight] of [
    ['starting sizes', {}, 220],
    // The layer list keeps the height its splitter gave it: it has no limit of its own below.
    ['dragged out', { library: '500px', editor: '900px', layers: '700px' }, 700],
  ]) {
    const page = await openLayout({ width: 720, height: 336 });
    await page.evaluate((sizes) => {
      const style = (id) => document.getElementById(id).style;
      if (sizes.library) style('library-panel').width = sizes.library;
      if (sizes.editor) style('editor-panel').width = sizes.editor;
      if (sizes.layers) Object.assign(style('layer-panel'), { flex: 'none', height: sizes.layers });
    }, widen);
    const library = await box(page, '#library-panel');
    const viewer = await box(page, '#viewer-panel');
    const editor = await box(page, '#editor-panel');
    const layerPanel = await box(page, '#layer-panel');
    assert.deepEqual([library.width, viewer.width, editor.width, editor.right], [180, 240, 280, 720], name);
    assert.equal(layerPanel.height, layersHeight, name);
    await page.close();
  }
  const page = await openLayout({ width: 720, height: 336 });
  const gui = await box(page, '#gui-container');
  assert.deepEqual([gui.height, gui.bottom], [74, 336]);
  await page.close();
  // Between the two, the viewer gives way first.
  const between = await openLayout({ width: 780, height: 600 });
  const widths = await Promise.all(['#library-panel', '#viewer-panel', '#editor-panel'].map((s) => box(between, s)));
  assert.equal(widths[1].width, 240);
  assert.equal(Math.round(widths[0].width + widths[2].width), 780 - 240 - 20);
  assert.ok(widths[0].width < 220 && widths[2].width < 320 && widths[2].right === 780);
  await between.close();
});

test('an open pop-over covers the panels and splitters below the header', async () => {
  const page = await openLayout();
  await page.evaluate(() => {
    const popover = document.getElementById('png-popover');
    popover.append(Object.assign(document.createElement('div'), { id: 'png-content', style: 'height: 300px' }));
  });
  const splitter = await box(page, '#library-splitter');
  const x = splitter.x + splitter.width / 2;
  const y = 36 + 100;
  assert.equal(await idAt(page, x, y), 'library-splitter', 'a closed pop-over lets the pointer through');
  await page.evaluate(() => {
    document.getElementById('png-popover').classList.add('open');
    document.getElementById('hdr-png-btn').classList.add('active');
  });
  const popover = await box(page, '#png-popover');
  const button = await box(page, '#hdr-png-btn');
  assert.equal(popover.y, button.bottom + 4);
  assert.equal(popover.x, button.x);
  assert.ok(popover.width >= 240);
  assert.equal(await idAt(page, x, y), 'png-content');
  const active = await page.$eval('#hdr-png-btn', (element) => getComputedStyle(element).color);
  assert.equal(active, 'rgb(255, 255, 255)');
  await page.close();
});

test('the settings dialog and its overlay cover the header and an open pop-over', async () => {
  const page = await openLayout();
  await page.evaluate(() => {
    document.getElementById('png-popover').classList.add('open');
    document.getElementById('png-popover').style.height = '600px';
  });
  assert.equal(await page.$eval('#settings-modal', (element) => getComputedStyle(element).display), 'none');
  await page.evaluate(() => {
    for (const id of ['settings-overlay', 'settings-modal']) document.getElementById(id).classList.remove('settings-hidden');
  });
  const title = await box(page, '#hdr-title');
  assert.equal(await idAt(page, title.x + 2, title.y + 2), 'settings-overlay');
  const popover = await box(page, '#png-popover');
  assert.equal(await idAt(page, popover.x + 5, popover.bottom - 5), 'settings-overlay');
  const modal = await box(page, '#settings-modal');
  assert.equal(modal.width, 380);
  assert.ok(Math.abs(modal.x + modal.width / 2 - 640) <= 1);
  assert.ok(Math.abs(modal.y + modal.height / 2 - 400) <= 1);
  assert.equal(await idAt(page, 640, modal.bottom - 3), 'settings-modal-body');
  await page.close();
});

test('the overlay text in the viewer never catches the pointer', async () => {
  const page = await openLayout();
  await page.evaluate(() => {
    const canvas = document.createElement('canvas');
    canvas.id = 'viewer-canvas';
    document.getElementById('viewer-panel').append(canvas);
  });
  const title = await box(page, '#overlay-title');
  const desc = await box(page, '#overlay-desc');
  assert.ok(title.width > 0 && desc.width > 0);
  assert.equal(await idAt(page, title.x + 5, title.y + title.height / 2), 'viewer-canvas');
  assert.equal(await idAt(page, desc.x + 5, desc.y + desc.height / 2), 'viewer-canvas');
  const canvas = await box(page, '#viewer-canvas');
  const viewer = await box(page, '#viewer-panel');
  assert.deepEqual([canvas.width, canvas.height], [viewer.width, viewer.height]);
  await page.close();
});

test('a selected circle row is violet and a selected layer row gold', async () => {
  const page = await openLayout();
  await page.evaluate(() => {
    document.getElementById('layer-panel-body').innerHTML = `
      <div class="lp-ax-header selected" id="circle-row"><span class="lp-layer-name" id="circle-name">A</span></div>
      <div class="lp-children"><div class="lp-child-row selected" id="layer-row"><span class="lp-layer-name" id="layer-name">B</span></div></div>
      <div class="lp-child-row" id="plain-row"><span class="lp-layer-name" id="plain-name">C</span></div>`;
  });
  const style = (id) =>
    page.$eval(`#${id}`, (element) => {
      const s = getComputedStyle(element);
      return { background: s.backgroundColor, border: s.borderLeftColor, color: s.color };
    });
  const circle = await style('circle-row');
  assert.equal(circle.background, 'rgba(139, 108, 255, 0.18)');
  assert.equal(circle.border, 'rgb(139, 108, 255)');
  assert.equal((await style('circle-name')).color, 'rgb(197, 184, 255)');
  const layer = await style('layer-row');
  assert.equal(layer.background, 'rgba(200, 168, 75, 0.15)');
  assert.equal(layer.border, 'rgb(200, 168, 75)');
  assert.equal((await style('layer-name')).color, 'rgb(226, 201, 110)');
  assert.equal((await style('plain-name')).color, 'rgb(208, 204, 232)');
  assert.equal((await style('plain-row')).border, 'rgba(0, 0, 0, 0)');
  await page.close();
});

test('the layer list\'s type icons take the main text colour, in selected rows too', async () => {
  const page = await openLayout();
  await page.evaluate(() => {
    document.getElementById('layer-panel-body').innerHTML = `
      <div class="lp-ax-header selected"><span class="lp-type-icon" id="circle-icon">◎</span></div>
      <div class="lp-children"><div class="lp-child-row"><span class="lp-type-icon" id="ring-icon">◌</span></div>
        <div class="lp-child-row selected"><span class="lp-type-icon" id="shape-icon">⬡</span></div></div>`;
  });
  for (const id of ['circle-icon', 'ring-icon', 'shape-icon']) {
    assert.equal(await page.$eval(`#${id}`, (element) => getComputedStyle(element).color), 'rgb(208, 204, 232)', id);
  }
  await page.close();
});

// The settings dialog's controls as the page draws them, in its own colours and not the engine's.
function readSettingsControls(page) {
  return page.evaluate(() => {
    const style = (element) => {
      const s = getComputedStyle(element);
      const box = element.getBoundingClientRect();
      return {
        appearance: s.appearance,
        colorScheme: s.colorScheme,
        background: s.backgroundColor,
        image: s.backgroundImage.startsWith('url("data:image/svg+xml,') ? 'svg' : s.backgroundImage,
        border: s.borderTopColor,
        color: s.color,
        accent: s.accentColor,
        size: [box.width, box.height],
      };
    };
    const [off, on] = [...document.querySelectorAll('.settings-control input[type="checkbox"]')].map(style);
    const { accent, size, ...select } = style(document.querySelector('.settings-control select'));
    return { select, off: { ...off, color: undefined }, on: { ...on, color: undefined } };
  });
}

test('the settings dialog draws its option list and check box in the page\'s colours', async () => {
  const page = await openLayout();
  await page.evaluate(() => {
    for (const id of ['settings-overlay', 'settings-modal']) document.getElementById(id).classList.remove('settings-hidden');
    document.getElementById('settings-modal-body').innerHTML = `
      <div class="settings-row"><span class="settings-label">L</span><span class="settings-control">
        <select><option>日本語</option><option>English</option></select></span></div>
      <div class="settings-row"><span class="settings-label">D</span><span class="settings-control">
        <input type="checkbox"></span></div>
      <div class="settings-row"><span class="settings-label">E</span><span class="settings-control">
        <input type="checkbox" checked></span></div>`;
  });
  const seen = await readSettingsControls(page);
  assert.deepEqual(seen.select, {
    appearance: 'none',
    colorScheme: 'dark',
    background: 'rgba(30, 24, 60, 0.85)',
    image: 'svg',
    border: 'rgba(139, 108, 255, 0.2)',
    color: 'rgb(208, 204, 232)',
  });
  const box = { appearance: 'none', colorScheme: 'dark', accent: 'rgb(139, 108, 255)', size: [14, 14], color: undefined };
  assert.deepEqual(seen.off, { ...box, background: 'rgba(30, 24, 60, 0.85)', image: 'none', border: 'rgba(139, 108, 255, 0.5)' });
  assert.deepEqual(seen.on, { ...box, background: 'rgb(139, 108, 255)', image: 'svg', border: 'rgb(139, 108, 255)' });
  await page.close();
});

test('row buttons show only while their row is hovered, except a hidden layer\'s visibility button', async () => {
  const page = await openLayout();
  await page.evaluate(() => {
    document.getElementById('layer-panel-body').innerHTML = `
      <div class="lp-child-row" id="row-a"><span class="lp-layer-name">A</span>
        <button class="lp-icon-btn" id="a-vis">👁</button><button class="lp-icon-btn del" id="a-del">✕</button></div>
      <div class="lp-child-row" id="row-b"><span class="lp-layer-name">B</span>
        <button class="lp-icon-btn vis-off" id="b-vis">👁</button><button class="lp-icon-btn del" id="b-del">✕</button></div>
      <div class="lp-children collapsed" id="folded"><div class="lp-child-row">C</div></div>`;
    document.getElementById('library-list').innerHTML = `
      <div class="library-item" id="item"><img class="library-item-thumb" alt="">
        <div class="library-item-info"><div class="library-item-name">N</div><div class="library-item-date">D</div></div>
        <div class="library-item-actions" id="item-actions"><button>✏</button><button class="delete-btn">🗑</button></div></div>`;
  });
  const opacity = (id) => page.$eval(`#${id}`, (element) => getComputedStyle(element).opacity);
  await page.mouse.move(640, 400);
  assert.equal(await opacity('a-vis'), '0');
  assert.equal(await opacity('a-del'), '0');
  assert.equal(await opacity('b-vis'), '1');
  assert.equal(await opacity('b-del'), '0');
  assert.equal(await opacity('item-actions'), '0');
  assert.equal(await page.$eval('#folded', (element) => getComputedStyle(element).display), 'none');

  await page.hover('#row-a .lp-layer-name');
  assert.equal(await opacity('a-vis'), '1');
  assert.equal(await opacity('a-del'), '1');
  assert.equal(await opacity('b-del'), '0');

  await page.hover('#item .library-item-name');
  await page.waitForFunction(() => getComputedStyle(document.getElementById('item-actions')).opacity === '1');
  await page.close();
});

test('lil-gui panels take the theme and their widths in both hosts', async () => {
  const page = await openLayout();
  await page.addScriptTag({ path: LIL_GUI_PATH });
  const result = await page.evaluate(() => {
    const popover = document.getElementById('png-popover');
    popover.classList.add('open');
    const inPopover = new lil.GUI({ container: popover });
    inPopover.add({ n: 1 }, 'n', 0, 2);
    const inEditor = new lil.GUI({ container: document.getElementById('gui-container') });
    inEditor.add({ n: 1 }, 'n', 0, 2);
    inEditor.addFolder('Folder');
    const styles = [...document.head.querySelectorAll('style')];
    const rootStyle = (gui) => getComputedStyle(gui.domElement);
    return {
      lilSheetFirst: styles.length === 2 && styles[1].textContent.includes('#gui-container'),
      popoverWidth: inPopover.domElement.getBoundingClientRect().width,
      editorWidth: inEditor.domElement.getBoundingClientRect().width,
      containerWidth: document.getElementById('gui-container').clientWidth,
      numberColor: rootStyle(inEditor).getPropertyValue('--number-color').trim(),
      popoverSpacing: rootStyle(inPopover).getPropertyValue('--spacing').trim(),
      titleColor: getComputedStyle(inEditor.domElement.querySelector('.title')).color,
      folderTitleBorder: getComputedStyle(inEditor.folders[0].domElement.querySelector('.title')).borderBottomColor,
      sliderBackground: getComputedStyle(inEditor.domElement.querySelector('.slider')).backgroundColor,
      inputBackground: getComputedStyle(inEditor.domElement.querySelector('input')).backgroundColor,
      popoverSliderBackground: getComputedStyle(inPopover.domElement.querySelector('.slider')).backgroundColor,
    };
  });
  assert.ok(result.lilSheetFirst, "lil-gui's sheet sits ahead of the page's");
  assert.equal(result.popoverWidth, 240);
  assert.equal(result.editorWidth, result.containerWidth);
  assert.equal(result.numberColor, '#c8a84b');
  assert.equal(result.popoverSpacing, '3px');
  assert.equal(result.titleColor, 'rgb(139, 108, 255)');
  assert.equal(result.folderTitleBorder, 'rgba(139, 108, 255, 0.15)');
  assert.equal(result.sliderBackground, 'rgba(30, 20, 60, 0.6)');
  assert.equal(result.inputBackground, 'rgba(15, 10, 35, 0.8)');
  assert.equal(result.popoverSliderBackground, 'rgba(30, 24, 60, 0.85)');
  await page.close();
});

test('in the first frame at the window\'s first size the Japanese texts break only between phrases', async () => {
  const page = await openLayout({ width: 800, height: 600 });
  const seen = await phraseBreaksOf(page, ['#overlay-desc', '#library-empty']);
  assert.deepEqual(seen, { '#overlay-desc': [], '#library-empty': [] });
  await page.close();
});

test('the library buttons are padded 4px 10px, and in a narrow panel go below the title', async () => {
  const page = await openLayout();
  const padding = await page.evaluate(() =>
    ['library-new-btn', 'library-save-btn'].map((id) => {
      const style = getComputedStyle(document.getElementById(id));
      return ['Top', 'Right', 'Bottom', 'Left'].map((side) => style[`padding${side}`]).join(' ');
    }),
  );
  assert.deepEqual(padding, ['4px 10px 4px 10px', '4px 10px 4px 10px']);
  await page.evaluate(() => (document.getElementById('library-panel').style.width = '180px'));
  const below = await page.evaluate(
    () =>
      document.querySelector('.library-header-buttons').getBoundingClientRect().top -
      document.getElementById('library-title').getBoundingClientRect().bottom,
  );
  assert.equal(Math.round(below), 6);
  await page.close();
});

test('the library header keeps its padding, and in a narrow panel its buttons go below the title, 6px apart', async () => {
  const page = await openLayout();
  const header = () =>
    page.evaluate(() => {
      const element = document.getElementById('library-header');
      const style = getComputedStyle(element);
      const title = document.getElementById('library-title').getBoundingClientRect();
      const buttons = document.querySelector('.library-header-buttons').getBoundingClientRect();
      const panel = document.getElementById('library-panel').getBoundingClientRect();
      return {
        padding: ['Top', 'Right', 'Bottom', 'Left'].map((side) => style[`padding${side}`]),
        columnGap: style.columnGap,
        buttonsBelow: Math.round(buttons.top - title.bottom),
        buttonsLeft: Math.round(buttons.left - panel.left),
        inside: buttons.right <= panel.right - 12,
      };
    });
  const atDefault = await header();
  assert.deepEqual(atDefault.padding, ['10px', '12px', '6px', '12px']);
  assert.equal(atDefault.columnGap, 'normal', 'the buttons take no width beside the title but their own');
  assert.ok(atDefault.buttonsBelow < 0, 'title and buttons share one line at the default width');
  await page.evaluate(() => (document.getElementById('library-panel').style.width = '180px'));
  const narrow = await header();
  assert.deepEqual(
    { below: narrow.buttonsBelow, left: narrow.buttonsLeft, inside: narrow.inside },
    { below: 6, left: 12, inside: true },
  );
  await page.close();
});
