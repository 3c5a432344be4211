// The layer list and the main panel wired as the editor wires them, with an assembly in
// place of the viewer's rebuild: each document passes normalise, assemble, the list and the
// parameter folders of some of its rows. Failures are collected, never thrown.
import { ArcanixAssembler } from '../../web/assembler/index.js';
import {
  createBlankConfig,
  createDefaultLayer,
  duplicateLayerInArray,
  getArcanixDisplayName,
  isArcanixLayer,
  moveLayerDown,
  moveLayerUp,
  normalizeConfigArcanixs,
  setLayerDefaultsDependencies,
} from '../../web/model/index.js';
import { clearStaleSelection } from '../../web/app/selection.js';
import { createTextDictionary } from '../../web/editor/text-dictionary.js';
import { setTextDependencies, t } from '../../web/editor/text-lookup.js';
import {
  initGUI,
  layerFolderOpenState,
  removeLayerFromArray,
  renderLayerPanel,
  selectLayerAndRefreshGUI,
  setLayerFolderDependencies,
  setLayerPanelDependencies,
  setMainPanelDependencies,
  setParamPanelDependencies,
  updateLayersGUI,
} from '../../web/editor/index.js';

const state = {
  language: 'en',
  config: createBlankConfig('en'),
  dragMode: false,
  stackSpacing: 1.5,
  _selectedLayerId: null,
  _selectedLayerRecord: null,
};
const failures = [];
const assembler = new ArcanixAssembler();
let assemblyErrors = 0;

window.addEventListener('error', (event) => failures.push(`uncaught: ${event.message}`));
const consoleError = console.error;
let skippedLayers = 0;
// The assembler's own line for a layer it skips (over the budget, a bad count) is expected;
// anything else logged as an error is a failure.
console.error = (...args) => {
  const text = args.map(String).join(' ');
  if (text.startsWith('[ArcanixAssembler] Error creating layer')) skippedLayers += 1;
  else failures.push(`console: ${text.slice(0, 300)}`);
  consoleError(...args);
};

function rebuild() {
  try {
    assembler.assemble(state.config);
  } catch (error) {
    assemblyErrors += 1;
    failures.push(`assembly: ${String(error).slice(0, 200)}`);
  }
}

setTextDependencies({ state, dictionary: createTextDictionary() });
setMainPanelDependencies({ state, viewer: null, clearStaleSelection });
setParamPanelDependencies({ t, rebuild, updateLayersGUI, layerFolderOpenState });
setLayerFolderDependencies({ state, removeLayerFromArray });
setLayerDefaultsDependencies({ state, t, rebuild, updateLayersGUI, createDefaultLayer });
setLayerPanelDependencies({
  t,
  state,
  rebuild,
  updateLayersGUI,
  selectLayerAndRefreshGUI,
  isArcanixLayer,
  getArcanixDisplayName,
  normalizeConfigArcanixs,
  createBlankConfig,
  moveLayerUp,
  moveLayerDown,
  duplicateLayerInArray,
  removeLayerFromArray,
  saveConfigToStorage: () => {},
  pushHistory: () => {},
});
initGUI();

const isLayerRecord = (v) => v !== null && typeof v === 'object' && typeof v.id === 'string' && typeof v.type === 'string';

// The names the list should show, in order: every circle, then its layer records to the
// list's depth, each layer's children only when it has a non-empty array.
function expectedRows(layers, maxLevels) {
  const rows = [];
  let deeper = false;
  const stack = [];
  for (let i = layers.length - 1; i >= 0; i -= 1) {
    if (isArcanixLayer(layers[i]) && isLayerRecord(layers[i])) stack.push([layers[i], 1]);
  }
  while (stack.length > 0) {
    const [record, level] = stack.pop();
    rows.push(level === 1 ? getArcanixDisplayName(record) : record.id);
    const children = Array.isArray(record.children) ? record.children : [];
    if (children.length === 0) continue;
    if (level >= maxLevels) {
      deeper = true;
      continue;
    }
    for (let i = children.length - 1; i >= 0; i -= 1) {
      if (isLayerRecord(children[i])) stack.push([children[i], level + 1]);
    }
  }
  return { rows, deeper };
}

function shownRows() {
  return [...document.querySelectorAll('#layer-panel-body .lp-ax-header, #layer-panel-body .lp-child-row')];
}

function check(doc, index) {
  const before = failures.length;
  state._selectedLayerId = null;
  state._selectedLayerRecord = null;
  state.config = normalizeConfigArcanixs(doc);
  rebuild();
  updateLayersGUI();
  const { rows, deeper } = expectedRows(state.config.layers, Infinity);
  const shown = shownRows();
  const names = shown.map((row) => row.querySelector('.lp-layer-name').textContent);
  if (JSON.stringify(names) !== JSON.stringify(rows)) {
    failures.push(`list: shows ${names.length} rows, the document has ${rows.length}`);
  }
  const notes = document.querySelectorAll('#layer-panel-body .lp-depth-note').length > 0;
  if (notes !== deeper) failures.push(`list: depth note ${notes}, deeper levels ${deeper}`);
  // A few rows: the first, one in the middle and the last open their folders.
  const picks = new Set([0, Math.floor(shown.length / 2), shown.length - 1].filter((i) => i >= 0));
  for (const pick of picks) {
    const row = shownRows()[pick];
    if (!row) continue;
    row.click();
    if (state._selectedLayerId === null) failures.push(`select: row ${pick} selected nothing`);
    if (document.querySelectorAll('#gui-container .lil-gui .lil-gui').length === 0) {
      failures.push(`select: row ${pick} opened no folder`);
    }
  }
  if (shownRows().length !== shown.length) failures.push('list: selecting rows changed the rows');
  return failures.slice(before).map((text) => `document ${index}: ${text}`);
}

window.panels = {
  // Answers the failures of the batch (empty when all went well).
  run(docs, offset) {
    const found = [];
    docs.forEach((doc, i) => found.push(...check(doc, offset + i)));
    return found;
  },
  counts: () => ({ assemblyErrors, skippedLayers }),
};
renderLayerPanel();
window.panelsReady = true;
