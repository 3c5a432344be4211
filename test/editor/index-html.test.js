import test from 'node:test';
import assert from 'node:assert/strict';
import {
  readIndexHtml,
  parseHtml,
  parseCss,
  elements,
  classesOf,
  byId,
  textOf,
  childElements,
  declarationsFor,
} from './support/page-source.js';
import { createTextDictionary } from '../../web/editor/text-dictionary.js';
import { phrasePieces } from '../../web/editor/phrase-breaks.js';

const html = readIndexHtml();
const root = parseHtml(html);
const all = elements(root);
const styleElements = all.filter((element) => element.tag === 'style');
const rules = parseCss(styleElements.map(textOf).join('\n'));

// Parent id -> the ids of its element children, in document order.
const TREE = [
  ['app-root', ['app-header', 'app-body']],
  ['app-header', ['hdr-title', 'hdr-export-group', 'hdr-settings-btn']],
  ['app-body', ['library-panel', 'library-splitter', 'viewer-panel', 'panel-splitter', 'editor-panel']],
  ['library-panel', ['library-header', 'library-list']],
  ['library-list', ['library-empty']],
  ['viewer-panel', ['overlay']],
  ['overlay', ['overlay-title', 'overlay-desc']],
  ['editor-panel', ['layer-panel', 'layer-gui-splitter', 'gui-container']],
  ['layer-panel', ['layer-panel-header', 'layer-panel-body']],
  ['layer-panel-header', ['layer-panel-title']],
  ['settings-modal', ['settings-modal-header', 'settings-modal-body']],
  ['settings-modal-header', ['settings-modal-title', 'settings-close-btn']],
];

const ALL_IDS = [
  'app-root', 'app-header', 'hdr-title', 'hdr-export-group', 'hdr-png-btn', 'png-popover', 'hdr-3d-btn',
  '3d-popover', 'hdr-project-btn', 'project-popover', 'hdr-settings-btn', 'app-body', 'library-panel',
  'library-header', 'library-title', 'library-new-btn', 'library-save-btn', 'library-list', 'library-empty',
  'library-splitter', 'viewer-panel', 'overlay', 'overlay-title', 'overlay-desc', 'panel-splitter',
  'editor-panel', 'layer-panel', 'layer-panel-header', 'layer-panel-title', 'layer-panel-body',
  'layer-gui-splitter', 'gui-container', 'settings-overlay', 'settings-modal', 'settings-modal-header',
  'settings-modal-title', 'settings-close-btn', 'settings-modal-body',
];

function idOf(element) {
  return element.attributes.id;
}

function isInside(element, ancestorId) {
  for (let node = element.parent; node; node = node.parent) {
    if (node.attributes?.id === ancestorId) return true;
  }
  return false;
}

test('every element id of the layout is on the page exactly once', () => {
  for (const id of ALL_IDS) {
    const count = all.filter((element) => idOf(element) === id).length;
    assert.equal(count, 1, id);
  }
});

test('the regions nest in their layout order', () => {
  for (const [parentId, childIds] of TREE) {
    const parent = byId(root, parentId);
    assert.ok(parent, parentId);
    assert.deepEqual(childElements(parent).map(idOf), childIds, parentId);
  }
});

test('the body holds the app root, then the settings overlay, then the settings dialog', () => {
  const body = all.find((element) => element.tag === 'body');
  assert.deepEqual(childElements(body).map(idOf), ['app-root', 'settings-overlay', 'settings-modal']);
});

test('each export item is a header button followed by its pop-over host', () => {
  const group = byId(root, 'hdr-export-group');
  const items = childElements(group);
  assert.equal(items.length, 3);
  const expected = [
    ['hdr-png-btn', 'png-popover'],
    ['hdr-3d-btn', '3d-popover'],
    ['hdr-project-btn', 'project-popover'],
  ];
  items.forEach((item, index) => {
    assert.deepEqual(classesOf(item), ['hdr-export-item']);
    const [button, popover] = childElements(item);
    assert.equal(childElements(item).length, 2);
    assert.equal(button.tag, 'button');
    assert.equal(idOf(button), expected[index][0]);
    assert.ok(classesOf(button).includes('hdr-btn'));
    assert.equal(idOf(popover), expected[index][1]);
    assert.deepEqual(classesOf(popover), ['hdr-popover'], 'no pop-over is open at load');
  });
});

test('the settings button is a header button pushed to the right', () => {
  const button = byId(root, 'hdr-settings-btn');
  assert.equal(button.tag, 'button');
  assert.deepEqual(classesOf(button).sort(), ['hdr-btn', 'hdr-settings-btn']);
  assert.equal(declarationsFor(rules, '.hdr-settings-btn')['margin-left'], 'auto');
});

test('the settings overlay and dialog start hidden', () => {
  for (const id of ['settings-overlay', 'settings-modal']) {
    assert.deepEqual(classesOf(byId(root, id)), ['settings-hidden'], id);
  }
  assert.equal(declarationsFor(rules, '.settings-hidden').display, 'none !important');
});

test('the static texts are the Japanese ones', () => {
  const cases = [
    ['hdr-title', 'ルミヴェクス'],
    ['hdr-png-btn', '📤 PNG'],
    ['hdr-3d-btn', '📦 3D'],
    ['hdr-project-btn', '💾 Project'],
    ['hdr-settings-btn', '⚙️'],
    ['library-title', 'ライブラリ'],
    ['library-new-btn', '📄 新規'],
    ['library-save-btn', '💾 保存'],
    ['library-empty', '保存されたアルカニクスはありません。\n「保存」で追加できます。'],
    ['overlay-title', 'ルミヴェクス'],
    ['overlay-desc', '右側の操作で見た目を調整し、書き出せます。'],
    ['layer-panel-title', 'Layers'],
    ['settings-modal-title', '⚙️ 設定'],
    ['settings-close-btn', '✕'],
  ];
  for (const [id, text] of cases) {
    assert.equal(textOf(byId(root, id)).trim(), text, id);
  }
});

test('the static Japanese texts the page script replaces are marked where they may break, as the script marks them', () => {
  // Until the script runs, the first frame shows them: they break as they will afterwards.
  const { ja } = createTextDictionary();
  for (const [id, key] of [['library-empty', 'libraryEmpty'], ['overlay-desc', 'overlayDesc']]) {
    const pieces = [''];
    for (const child of byId(root, id).children) {
      if (child.tag === 'wbr') pieces.push('');
      else pieces[pieces.length - 1] += textOf(child);
    }
    assert.deepEqual(pieces.map((piece) => piece.trim()), phrasePieces(ja[key]), id);
  }
  for (const id of ['library-empty', 'overlay-desc']) {
    assert.equal(declarationsFor(rules, `#${id}`)['word-break'], 'keep-all', id);
  }
});

test('the library buttons carry their Japanese tooltips', () => {
  assert.equal(byId(root, 'library-new-btn').attributes.title, '新規プロジェクト');
  assert.equal(byId(root, 'library-save-btn').attributes.title, '現在のアルカニクスを保存');
});

test('the headings and the overlay paragraph are of their kind', () => {
  assert.match(byId(root, 'library-title').tag, /^h[1-6]$/);
  assert.match(byId(root, 'overlay-title').tag, /^h[1-6]$/);
  assert.equal(byId(root, 'overlay-desc').tag, 'p');
  for (const id of ['library-new-btn', 'library-save-btn', 'settings-close-btn']) {
    assert.equal(byId(root, id).tag, 'button', id);
  }
});

test('the hosts the page script fills start empty', () => {
  const hosts = ['png-popover', '3d-popover', 'project-popover', 'layer-panel-body', 'gui-container', 'settings-modal-body'];
  for (const id of hosts) {
    const host = byId(root, id);
    assert.equal(childElements(host).length, 0, id);
    assert.equal(textOf(host).trim(), '', id);
  }
  assert.equal(all.filter((element) => element.tag === 'canvas').length, 0);
});

test('the document is Japanese, UTF-8, device-width and titled statically', () => {
  const htmlElement = all.find((element) => element.tag === 'html');
  assert.equal(htmlElement.attributes.lang, 'ja');
  const metas = all.filter((element) => element.tag === 'meta');
  assert.ok(metas.some((meta) => /^utf-8$/i.test(meta.attributes.charset ?? '')));
  const viewport = metas.find((meta) => meta.attributes.name === 'viewport');
  assert.ok(viewport);
  assert.match(viewport.attributes.content, /width=device-width/);
  assert.match(viewport.attributes.content, /initial-scale=1(\.0)?\b/);
  assert.equal(textOf(all.find((element) => element.tag === 'title')), 'ルミヴェクス');
});

test('the head holds one style sheet and, after it, the one page script as a module', () => {
  assert.equal(styleElements.length, 1);
  assert.equal(all.filter((element) => element.tag === 'link').length, 0);
  const scripts = all.filter((element) => element.tag === 'script');
  assert.equal(scripts.length, 1);
  const [script] = scripts;
  assert.equal(script.attributes.type, 'module');
  assert.equal(script.attributes.src, '/web/app/main.js');
  assert.equal(textOf(script).trim(), '');
  const head = all.find((element) => element.tag === 'head');
  const headChildren = childElements(head);
  assert.ok(headChildren.includes(script));
  assert.ok(headChildren.indexOf(styleElements[0]) < headChildren.indexOf(script));
  assert.equal(/\son[a-z]+\s*=/i.test(html), false, 'no inline event handlers');
});

test('the style sheet styles every class the page code toggles or creates', () => {
  const selectors = new Set(rules.flatMap((rule) => rule.selectors));
  const expected = [
    '.hdr-btn', '.hdr-btn:hover', '.hdr-btn.active', '.hdr-export-item', '.hdr-settings-btn',
    '.hdr-popover', '.hdr-popover.open', '.settings-hidden', '.settings-row', '.settings-row:last-child',
    '.settings-label', '.settings-control select', ".settings-control input[type='checkbox']",
    '.library-item', '.library-item:hover', '.library-item.active', '.library-item.active .library-item-name',
    '.library-item-thumb', '.library-item-info', '.library-item-name', '.library-item-date',
    '.library-item-actions', '.library-item:hover .library-item-actions', '.library-item-actions button',
    '.library-item-actions .delete-btn:hover', '.library-item-name-input',
    '.storage-notice', '.storage-notice.restored', '.storage-notice[hidden]',
    '.lp-ax-header', '.lp-ax-header.selected', '.lp-child-row', '.lp-child-row.selected', '.lp-collapse-btn',
    '.lp-type-icon', '.lp-layer-name', '.lp-icon-btn', '.lp-icon-btn.del:hover', '.lp-icon-btn.vis-off',
    '.lp-children', '.lp-grandchildren', '.lp-children.collapsed', '.lp-grandchildren.collapsed', '.lp-empty',
    '.lp-depth-note',
  ];
  for (const selector of expected) assert.ok(selectors.has(selector), selector);
});

test('the regions take their starting sizes and limits', () => {
  const cases = [
    ['#app-header', { height: '36px', 'flex': '0 0 36px', padding: '0 10px', gap: '8px', 'z-index': '100' }],
    ['#app-body', { flex: '1 1 auto', 'min-height': '0', overflow: 'hidden' }],
    ['#library-panel', { width: '220px', 'min-width': '180px', 'max-width': '40vw', overflow: 'hidden', 'box-sizing': 'border-box' }],
    ['#library-splitter', { width: '8px', cursor: 'col-resize', 'z-index': '50', 'touch-action': 'none', 'user-select': 'none' }],
    ['#viewer-panel', { 'min-width': '240px', overflow: 'hidden', position: 'relative' }],
    ['#overlay', { position: 'absolute', top: '20px', left: '20px', 'pointer-events': 'none', 'z-index': '2' }],
    ['#panel-splitter', { width: '12px', cursor: 'col-resize', 'z-index': '50', 'touch-action': 'none' }],
    ['#editor-panel', { width: '320px', 'min-width': '280px', 'max-width': '70vw', padding: '0', 'box-sizing': 'border-box' }],
    ['#layer-panel', { flex: '0 0 220px', 'min-height': '80px', 'max-height': undefined, overflow: 'hidden' }],
    ['#layer-panel-header', { height: '30px', padding: '0 10px', 'flex-shrink': '0' }],
    ['#layer-panel-body', { 'overflow-y': 'auto', 'overflow-x': 'hidden', padding: '4px 0' }],
    ['#layer-gui-splitter', { height: '6px', cursor: 'row-resize' }],
    ['#gui-container', { 'overflow-y': 'auto', 'overflow-x': 'hidden', 'min-height': '60px' }],
    ['#settings-overlay', { position: 'fixed', 'z-index': '500' }],
    ['#settings-modal', { position: 'fixed', width: '380px', 'max-height': '80vh', 'overflow-y': 'auto', 'border-radius': '8px', 'z-index': '501', transform: 'translate(-50%, -50%)' }],
    ['.hdr-popover', { position: 'absolute', top: 'calc(100% + 4px)', left: '0', 'min-width': '240px', 'max-height': '70vh', 'overflow-y': 'auto', 'z-index': '200' }],
  ];
  for (const [selector, expected] of cases) {
    const declarations = declarationsFor(rules, selector);
    for (const [property, value] of Object.entries(expected)) {
      assert.equal(declarations[property], value, `${selector} ${property}`);
    }
  }
});

test('a closed pop-over stays in the layout and only hides', () => {
  const closed = declarationsFor(rules, '.hdr-popover');
  assert.equal(closed.visibility, 'hidden');
  assert.equal(closed.opacity, '0');
  assert.equal(closed['pointer-events'], 'none');
  assert.equal(closed.display, undefined);
  const open = declarationsFor(rules, '.hdr-popover.open');
  assert.deepEqual(
    { visibility: open.visibility, opacity: open.opacity, pointer: open['pointer-events'] },
    { visibility: 'visible', opacity: '1', pointer: 'auto' },
  );
});

test('the lil-gui theme variables apply inside the pop-overs and the parameter panel alike', () => {
  const expected = {
    '--background-color': 'rgba(8, 7, 18, 0)',
    '--text-color': '#d0cce8',
    '--title-background-color': 'rgba(14, 10, 32, 0.95)',
    '--title-text-color': '#8b6cff',
    '--widget-color': 'rgba(30, 24, 60, 0.85)',
    '--hover-color': 'rgba(50, 38, 95, 0.9)',
    '--focus-color': 'rgba(70, 52, 128, 0.9)',
    '--number-color': '#c8a84b',
    '--string-color': '#8b6cff',
    '--spacing': '3px',
    '--padding': '4px',
    '--widget-height': '20px',
    '--widget-border-radius': '2px',
    '--folder-indent': '8px',
  };
  for (const scope of ['.hdr-popover .lil-gui', '#gui-container .lil-gui']) {
    const declarations = declarationsFor(rules, scope);
    for (const [name, value] of Object.entries(expected)) {
      assert.equal(declarations[name], value, `${scope} ${name}`);
    }
  }
  assert.equal(declarationsFor(rules, '.hdr-popover .lil-gui.root').width, '240px !important');
  assert.equal(declarationsFor(rules, '#gui-container .lil-gui.root').width, '100% !important');
});

test('the style sheet names no id the page lacks', () => {
  const ids = new Set(ALL_IDS);
  for (const rule of rules) {
    for (const selector of rule.selectors) {
      for (const [, id] of selector.matchAll(/#([\w-]+)/g)) assert.ok(ids.has(id), `${selector}`);
    }
  }
});
