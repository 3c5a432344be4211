// What the undo history's snapshot forms cost: the serialisation a restore adds (the document as
// normalised) and the look at the newest snapshot's forms on every push.
// 1. In Node, the history module against the plain history of the rebuild's own rules (push when
//    the text differs from the newest, undo and redo moving texts), both running the same slider
//    drag (one push a change event) and the same undo and redo walk, alternately in one run. The
//    restore of both parses, normalises and writes the autosave's text, as the page's does short
//    of the assembly; so the undo ratio is an upper bound of what the page sees.
// 2. In the editor page (headless Chromium), a whole Ctrl+Z and Ctrl+Y against one serialisation
//    of the same document, in the same run: the share of an undo the added serialisation takes.
// Run: node bench/history.mjs [repeats, default 15]   (needs a page build in dist/). Medians in ms.
import { startServer, launchBrowser, openPage } from '../test/support/browser.js';
import { SLIDER_DOCUMENTS } from '../test/support/slider-documents.js';
import { HOSTILE_DOCUMENTS } from '../test/support/hostile-documents.js';
import { createHistory, keepFillIns, pushHistory, redo, undo } from '../web/app/history.js';
import { createBlankConfig, normalizeConfigArcanixs, toJsonText } from '../web/model/index.js';
import { median } from './assemble-core.js';

const REPEATS = Number(process.argv[2]) || 15;
const DRAG_EVENTS = 50;
const WALK_STEPS = 10;

const CHAIN = 'a chain of 2,000 nested circles';
// Text-heavy beside the slider documents: what makes a snapshot long is the number of records.
function documents() {
  const list = SLIDER_DOCUMENTS.map(({ name, text }) => ({ name, config: normalizeConfigArcanixs(JSON.parse(text)) }));
  const chain = HOSTILE_DOCUMENTS.find(({ name }) => name === CHAIN);
  if (chain) list.push({ name: CHAIN, config: normalizeConfigArcanixs(JSON.parse(chain.text)) });
  const wide = normalizeConfigArcanixs(createBlankConfig('en'));
  const circle = wide.layers[0];
  wide.layers = Array.from({ length: 2000 }, (_, k) => ({ ...structuredClone(circle), id: `arcanix-${k + 1}` }));
  list.push({ name: '2,000 circles of the blank document', config: wide });
  return list;
}

// The rebuild's own rules, without forms.
const plainHistory = {
  create: () => ({ undoList: [], redoList: [], restoring: false }),
  push(history, config) {
    if (history.restoring) return;
    const text = toJsonText(config);
    if (history.undoList.at(-1) === text) return;
    history.undoList.push(text);
    if (history.undoList.length > 50) history.undoList.shift();
    history.redoList.length = 0;
  },
  undo(history, restore) {
    if (history.undoList.length < 2) return;
    history.redoList.push(history.undoList.pop());
    plainHistory.apply(history, restore);
  },
  redo(history, restore) {
    if (history.redoList.length === 0) return;
    history.undoList.push(history.redoList.pop());
    plainHistory.apply(history, restore);
  },
  apply(history, restore) {
    history.restoring = true;
    restore(history.undoList.at(-1), () => {});
    history.restoring = false;
  },
  fillIns: (history, config, build) => build(),
};

const formsHistory = {
  create: createHistory,
  push: pushHistory,
  undo,
  redo,
  fillIns: keepFillIns,
};

// A drag of one value, a fill-in as the refresh after it writes, then an undo and redo walk.
function runSession(kind, text) {
  const history = kind.create();
  const doc = { config: JSON.parse(text) };
  const restore = (text, restored) => {
    doc.config = normalizeConfigArcanixs(JSON.parse(text));
    restored(doc.config);
    toJsonText(doc.config); // the autosave's text
    kind.push(history, doc.config);
  };
  kind.push(history, doc.config);
  const dragStart = performance.now();
  for (let event = 1; event <= DRAG_EVENTS; event += 1) {
    doc.config.opacity = event / DRAG_EVENTS;
    kind.push(history, doc.config);
  }
  const drag = performance.now() - dragStart;
  kind.fillIns(history, doc.config, () => (doc.config.layers[0].filledIn = true));
  const walkStart = performance.now();
  for (let step = 0; step < WALK_STEPS; step += 1) kind.undo(history, restore);
  for (let step = 0; step < WALK_STEPS; step += 1) kind.redo(history, restore);
  const walk = performance.now() - walkStart;
  return { drag, walk };
}

function nodePart(list) {
  console.log(`1. history module in Node: ${DRAG_EVENTS} pushes of a drag, ${WALK_STEPS} undos and redos; ${REPEATS} runs, medians`);
  console.log('document'.padEnd(60), 'text KB', 'drag plain', 'drag forms', 'ratio', 'walk plain', 'walk forms', 'ratio');
  for (const { name, config } of list) {
    const text = toJsonText(config);
    const times = { plain: { drag: [], walk: [] }, forms: { drag: [], walk: [] } };
    for (let run = 0; run < REPEATS; run += 1) {
      // Alternating which goes first, so neither always pays the other's garbage.
      const kinds = [['plain', plainHistory], ['forms', formsHistory]];
      if (run % 2 === 1) kinds.reverse();
      for (const [key, kind] of kinds) {
        const { drag, walk } = runSession(kind, text);
        times[key].drag.push(drag);
        times[key].walk.push(walk);
      }
    }
    const m = (key, part) => median(times[key][part]);
    console.log(
      name.slice(0, 60).padEnd(60),
      (text.length / 1024).toFixed(1).padStart(7),
      m('plain', 'drag').toFixed(2).padStart(10),
      m('forms', 'drag').toFixed(2).padStart(10),
      (m('forms', 'drag') / m('plain', 'drag')).toFixed(3).padStart(5),
      m('plain', 'walk').toFixed(2).padStart(10),
      m('forms', 'walk').toFixed(2).padStart(10),
      (m('forms', 'walk') / m('plain', 'walk')).toFixed(3).padStart(5),
    );
  }
}

// Inside the page: undo and redo by the keyboard, which run synchronously in their events.
function measureUndo({ json, repeats }) {
  const { state, rebuild } = window.__lumivex;
  const key = (k) => window.dispatchEvent(new KeyboardEvent('keydown', { key: k, ctrlKey: true, bubbles: true }));
  state._selectedLayerId = null;
  state.config = JSON.parse(json);
  rebuild();
  state.config.opacity = 0.5;
  rebuild();
  const undos = [];
  const redos = [];
  const texts = [];
  for (let run = 0; run < repeats; run += 1) {
    let start = performance.now();
    key('z');
    undos.push(performance.now() - start);
    start = performance.now();
    key('y');
    redos.push(performance.now() - start);
    start = performance.now();
    JSON.stringify(state.config);
    texts.push(performance.now() - start);
  }
  return { undos, redos, texts };
}

async function pagePart(list) {
  const server = await startServer();
  const browser = await launchBrowser();
  try {
    const page = await openPage(browser, `${server.url}/`);
    await page.waitForFunction(() => window.__lumivex);
    const repeats = Math.max(3, Math.round(REPEATS / 3));
    console.log(`\n2. in the editor page: Ctrl+Z and Ctrl+Y against one serialisation of the document; ${repeats} runs, medians`);
    console.log('document'.padEnd(60), 'undo', 'redo', 'one text', 'text/undo');
    for (const { name, config } of list) {
      const { undos, redos, texts } = await page.evaluate(measureUndo, { json: toJsonText(config), repeats });
      const [u, r, s] = [median(undos), median(redos), median(texts)];
      console.log(
        name.slice(0, 60).padEnd(60),
        u.toFixed(1).padStart(6),
        r.toFixed(1).padStart(6),
        s.toFixed(3).padStart(8),
        (s / u).toFixed(4).padStart(9),
      );
    }
    // The chain's levels past the assembler's depth are left out, each with its console error.
    if (page.errors.length) console.log(`page errors: ${page.errors.length}, the first: ${page.errors[0].split('\n')[0]}`);
  } finally {
    await browser.close();
    await server.close();
  }
}

const list = documents();
nodePart(list);
await pagePart(list);
