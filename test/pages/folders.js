// Builds the folder of one layer of a test document into a lil-gui panel, with recording
// stand-ins for rebuild, updateLayersGUI and the layer removal. updateLayersGUI rebuilds the
// folder as the real one does, so controls that appear or vanish can be checked.
import GUI from 'lil-gui';
import { flattenLayers, normalizeConfigArcanixs, setLayerDefaultsDependencies, createDefaultLayer } from '../../web/model/index.js';
import { setTextDependencies, t } from '../../web/editor/text-lookup.js';
import { createTextDictionary } from '../../web/editor/text-dictionary.js';
import { setParamPanelDependencies, setLayerFolderDependencies } from '../../web/editor/param-dependencies.js';
import { buildLayerFolder } from '../../web/editor/layer-folder.js';
import { captureFolderOpenState } from '../../web/editor/folder-state.js';
import { refreshOutsideListChange } from '../../web/editor/list-change.js';

const calls = [];
const openState = {};
const state = { language: 'en', config: null };
let gui = null;
let selected = null;

setTextDependencies({ state, dictionary: createTextDictionary() });

function findHolding(id, layers) {
  for (const layer of layers) {
    if (layer.id === id) return layers;
    if (Array.isArray(layer.children)) {
      const found = findHolding(id, layer.children);
      if (found) return found;
    }
  }
  return null;
}

function build() {
  if (gui) {
    captureFolderOpenState(gui, openState);
    gui.destroy();
  }
  gui = new GUI({ autoPlace: false, title: 'panel' });
  document.getElementById('panel').replaceChildren(gui.domElement);
  const layer = flattenLayers(state.config.layers).find((record) => record.id === selected);
  if (layer) buildLayerFolder(layer, gui, findHolding(selected, state.config.layers), 'layers');
}

const rebuild = () => calls.push('rebuild');
const updateLayersGUI = () => {
  calls.push('updateLayersGUI');
  refreshOutsideListChange(build);
};
setParamPanelDependencies({ t, rebuild, updateLayersGUI, layerFolderOpenState: openState });
setLayerFolderDependencies({
  state,
  // The folders hand over the record itself.
  removeLayerFromArray: (array, record) => {
    calls.push(`remove:${record.id}`);
    const index = array.indexOf(record);
    if (index >= 0) array.splice(index, 1);
    return index >= 0;
  },
});
setLayerDefaultsDependencies({ state, t, rebuild, updateLayersGUI, createDefaultLayer });

function describeControl(control, path) {
  const entry = { path, label: control._name, property: control.property, value: control.getValue() };
  if (control.constructor.name === 'NumberController' || typeof control._min === 'number') {
    entry.min = control._min;
    entry.max = control._max;
    entry.step = control._stepExplicit ? control._step : null;
  }
  if (control.$select) entry.options = [...control.$select.options].map((o) => o.textContent);
  if (control.$button) entry.button = true;
  return entry;
}

function walk(folder, path, out) {
  for (const child of folder.children) {
    if (child.children) {
      const title = child._title;
      out.folders.push({ path: [...path, title].join(' > '), open: !child._closed, key: child.__stateKey ?? null });
      walk(child, [...path, title], out);
    } else {
      out.controls.push(describeControl(child, path.join(' > ')));
    }
  }
}

// Queued after any refresh a list put off from its change event, so it runs after that refresh.
const nextTask = () => new Promise((done) => setTimeout(done, 0));

function findControl(path, label) {
  const out = [];
  const visit = (folder, p) => {
    for (const child of folder.children) {
      if (child.children) visit(child, [...p, child._title]);
      else if (p.join(' > ') === path && child._name === label) out.push(child);
    }
  };
  visit(gui, []);
  if (out.length !== 1) throw new Error(`${out.length} controls "${label}" in "${path}"`);
  return out[0];
}

window.folders = {
  state,
  calls,
  openState,
  // config: a document (normalised here); id: the layer whose folder is built.
  load(config, id, language = 'en') {
    state.language = language;
    state.config = normalizeConfigArcanixs(config);
    selected = id;
    calls.length = 0;
    for (const key of Object.keys(openState)) delete openState[key];
    if (gui) gui.destroy();
    gui = null;
    build();
  },
  layer: () => flattenLayers(state.config.layers).find((record) => record.id === selected),
  describe() {
    const out = { folders: [], controls: [] };
    walk(gui, [], out);
    return out;
  },
  // A list's pick redraws the panel after its change event: this waits for that too.
  async set(path, label, value) {
    findControl(path, label).setValue(value);
    await nextTask();
  },
  // A pick as a list's own change event brings it: what had happened when the event returned,
  // and after the next task.
  async pick(path, label, value) {
    const control = findControl(path, label);
    const select = control.$select;
    select.selectedIndex = control._values.indexOf(value);
    calls.length = 0;
    select.dispatchEvent(new Event('change'));
    const during = { calls: [...calls], value: control.getValue(), listInPage: select.isConnected };
    await nextTask();
    return { during, after: { calls: [...calls], listInPage: select.isConnected } };
  },
  press(path, label) {
    findControl(path, label).$button.click();
  },
  setFolderOpen(path, open) {
    const titles = path.split(' > ');
    let folder = gui;
    for (const title of titles) folder = folder.folders.find((f) => f._title === title);
    folder.open(open);
  },
  rebuildPanel: build,
};
window.foldersReady = true;
