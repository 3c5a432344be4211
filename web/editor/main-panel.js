// The main lil-gui panel in `gui-container`: the parameter folder, which shows the folder of
// the one selected layer, and the layer actions. Also the selection toggle, the two
// page-side refresh calls and the removal of a layer with its effect on the selection and
// on the stored folder states.
import GUI from 'lil-gui';
import { findHoldingArray, findSelectedLayer, removeLayerById, walkLayers } from '../model/index.js';
import { isRecord, recordOf } from './gui-values.js';
import { updateSelectionHighlight } from '../viewer/index.js';
import { t } from './text-lookup.js';
import { renderLayerPanel } from './layer-list.js';
import { setPhraseText } from './phrase-breaks.js';
import { buildLayerFolder } from './layer-folder.js';
import { layerFolderOpenState, captureFolderOpenState, pruneFolderOpenState } from './folder-state.js';
import { withSteadyFolders } from './folder-opening.js';
import { bringRefreshForward, isListInChange, isRefreshWaiting, refreshOutsideListChange } from './list-change.js';

// {state, viewer, clearStaleSelection, keepFillIns}: the application state, the viewer record
// (orbit controls, canvas, highlight), the core's stale-selection check and the history's
// wrapper for a folder build, whose fill-in values are no edit (a plain call when not given).
// Set once at start-up.
let mainPanelDependencies = null;

let mainGui = null;
let paramsFolder = null;

export function setMainPanelDependencies(record) {
  mainPanelDependencies = record;
}

function deps() {
  if (!mainPanelDependencies) throw new Error('main panel dependencies are not set');
  return mainPanelDependencies;
}

function currentState() {
  return deps().state;
}

function highlightSelection() {
  const { state, viewer } = deps();
  if (viewer) updateSelectionHighlight(viewer, state._selectedLayerId);
}

// The viewer stops orbiting while circles are dragged.
function applyDragModeSwitch(on) {
  const viewer = deps().viewer;
  if (!viewer) return;
  viewer.controls.enabled = !on;
  viewer.renderer.domElement.style.cursor = on ? 'grab' : '';
}

export function initGUI() {
  const state = currentState();
  // The open states of the old panel's folders are not recorded first: a rebuild of the
  // whole panel shows the states of the last refresh.
  if (mainGui) mainGui.destroy();
  mainGui = withSteadyFolders(new GUI({ title: t('guiTitle'), autoPlace: false }));
  const container = globalThis.document?.getElementById('gui-container');
  if (container) {
    container.replaceChildren();
    mainGui.domElement.style.setProperty('--width', '100%');
    mainGui.domElement.style.width = '100%';
    container.appendChild(mainGui.domElement);
  }

  paramsFolder = mainGui.addFolder(t('params'));
  paramsFolder.close();
  // Before a button's own handler: a press that comes before the redraw finds its record there.
  paramsFolder.domElement.addEventListener('click', pressBeforeRedraw, true);

  const actions = mainGui.addFolder(t('layerActions'));
  if (typeof state.addArcanix === 'function') actions.add(state, 'addArcanix').name(t('addArcanix'));
  if (typeof state.stackVertically === 'function') {
    actions.add(state, 'stackVertically').name(t('stackVertically'));
  }
  actions.add(state, 'stackSpacing', 0.5, 5, 0.1).name(t('stackSpacing'));
  if (typeof state.replayIntro === 'function') actions.add(state, 'replayIntro').name(t('replayIntro'));
  actions
    .add(state, 'dragMode')
    .name(t('dragMode'))
    .onChange((on) => applyDragModeSwitch(on));

  renderLayerPanel();
  refreshParamsPanel();
}

// The selection is the id; `record`, when given (a row of the layer list), also names which
// of the records with that id was picked, and the toggle compares that record.
export function selectLayerAndRefreshGUI(id, record) {
  const state = currentState();
  if (isRecord(record)) {
    const again = selectedLayer(state) === record;
    state._selectedLayerId = again ? null : id;
    state._selectedLayerRecord = again ? null : record;
  } else {
    state._selectedLayerId = state._selectedLayerId === id ? null : id;
    state._selectedLayerRecord = null;
  }
  renderLayerPanel();
  refreshParamsPanel();
  highlightSelection();
}

function selectedLayer(state) {
  return findSelectedLayer(state.config?.layers, state._selectedLayerId, state._selectedLayerRecord);
}

export function refreshParamsPanel() {
  if (!paramsFolder) return;
  const { state, clearStaleSelection } = deps();
  captureFolderOpenState(paramsFolder, layerFolderOpenState);
  // A copy: destroying a child takes it out of the list being walked.
  for (const child of [...paramsFolder.children]) child.destroy();
  clearStaleSelection(state);
  const id = state._selectedLayerId;
  if (id === null || id === undefined || id === '') {
    paramsFolder.close();
    return;
  }
  const layers = state.config?.layers;
  const layer = selectedLayer(state);
  // A picked record that left the document (undo, import) gives way to the first match.
  if (state._selectedLayerRecord !== layer) state._selectedLayerRecord = null;
  if (!layer) {
    paramsFolder.close();
    return;
  }
  paramsFolder.open();
  const { keepFillIns = (build) => build() } = deps();
  keepFillIns(() => buildLayerFolder(layer, paramsFolder, findHoldingArray(layers, layer), 'layers'));
}

// A record edited from outside the panel (the layer list's eye): its controls show its values
// again, and the folders stay as they are.
export function updateShownValues(record) {
  if (!paramsFolder) return;
  for (const control of paramsFolder.controllersRecursive()) {
    if (control.object === record) control.updateDisplay();
  }
}

// It destroys the option lists of the panel, so never inside a list's own change event.
export function updateLayersGUI() {
  refreshOutsideListChange(redrawLayersGUI, holdReplacedControls);
}

// Every object the document holds, at any depth.
function recordsInDocument() {
  const live = new Set();
  const pending = [deps().state.config];
  while (pending.length > 0) {
    const value = pending.pop();
    if (!value || typeof value !== 'object' || live.has(value)) continue;
    live.add(value);
    pending.push(...Object.values(value));
  }
  return live;
}

function isButton(control) {
  return control.$button !== undefined;
}

// Until the waiting redraw, a control whose record a pick replaced (a style's params, a preset's
// children) would edit a record no longer in the document: it takes no input meanwhile. Its
// buttons stay pressable: a press redraws at once and goes to the button in its place. A control
// of a record still there shows what the pick wrote into it (a theme's colours). The list being
// picked stays as it is: it is still in WebKitGTK's hands.
function holdReplacedControls() {
  if (!paramsFolder) return;
  const live = recordsInDocument();
  for (const control of paramsFolder.controllersRecursive()) {
    if (isListInChange(control)) continue;
    if (live.has(recordOf(control))) {
      // A value of another kind than the control was built for waits for the redraw.
      if (typeof control.getValue() === typeof control.initialValue) control.updateDisplay();
    } else if (!isButton(control)) {
      control.disable();
    }
  }
}

// Where a button stands, as a user reads it: the titles of the folders around it (the layer's
// "Type: id" among them) and its label.
function placeOf(button) {
  const titles = [button._name];
  for (let folder = button.parent; folder && folder !== paramsFolder; folder = folder.parent) titles.push(folder._title);
  return titles.join('\n');
}

// The buttons of the parameter folder in this place, in the order they are drawn.
function buttonsAt(place) {
  return paramsFolder
    .controllersRecursive()
    .filter((control) => isButton(control) && placeOf(control) === place)
    .sort((a, b) => (a.domElement.compareDocumentPosition(b.domElement) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1));
}

// A press before the redraw. A button whose record is in the document acts on it at once. One
// whose record a pick replaced has the redraw come now, and the press goes to the button drawn in
// its place (the same label in folders of the same titles, the same count of its like before it),
// which edits the record that replaced it. Where no such button is drawn (a preset's new children
// are other layers), the press is refused: it was aimed at a layer that is gone. A press that fell
// through a control held for the redraw brings the redraw forward.
function pressBeforeRedraw(event) {
  if (!isRefreshWaiting(redrawLayersGUI)) return;
  const target = event.target;
  const button = paramsFolder.controllersRecursive().find((c) => isButton(c) && c.$button.contains(target));
  if (!button) {
    // Not on a control or a folder's title: through a held control, which takes no pointer.
    if (!target.closest?.('.controller, .title') && bringRefreshForward(redrawLayersGUI)) {
      console.warn('[Panel] a press before the redraw reached no control; the panel is redrawn now');
    }
    return;
  }
  if (recordsInDocument().has(recordOf(button))) return;
  event.stopImmediatePropagation();
  event.preventDefault();
  const name = button._name;
  const place = placeOf(button);
  const count = buttonsAt(place).indexOf(button);
  if (!bringRefreshForward(redrawLayersGUI)) {
    console.warn(`[Panel] "${name}" was pressed inside a list's change and is refused`);
    return;
  }
  const counterpart = buttonsAt(place)[count];
  if (counterpart) counterpart.$button.click();
  else console.warn(`[Panel] "${name}" was pressed for a layer that is gone`);
}

function redrawLayersGUI() {
  const { state, clearStaleSelection } = deps();
  clearStaleSelection(state);
  try {
    renderLayerPanel();
    refreshParamsPanel();
  } catch (error) {
    console.error('[LayerPanel] render failed', error);
    const body = globalThis.document?.getElementById('layer-panel-body');
    if (body) {
      const message = globalThis.document.createElement('div');
      message.className = 'lp-empty';
      setPhraseText(message, t('noLayers'));
      body.replaceChildren(message);
    }
  }
}

// The array that directly holds the first layer with that id, depth first, or null.
export function findParentArray(id, layers) {
  for (const { record, array } of walkLayers(layers)) {
    if (record.id === id) return array;
  }
  return null;
}

function subtreeHolds(root, target) {
  if (root === target) return true;
  for (const { record } of walkLayers(root.children)) {
    if (record === target) return true;
  }
  return false;
}

// `target`: an id (the first match) or the record itself. Removing a record keeps the
// selection unless the selected record goes with it. Neither rebuilds nor refreshes: the
// callers do both afterwards.
export function removeLayerFromArray(layers, target) {
  const state = currentState();
  const byRecord = isRecord(target);
  const selected = byRecord ? selectedLayer(state) : null;
  const { removed, nextSelectedLayerId } = removeLayerById(layers, target, state._selectedLayerId);
  if (removed) {
    if (!byRecord) state._selectedLayerId = nextSelectedLayerId;
    else if (selected !== null && subtreeHolds(target, selected)) state._selectedLayerId = null;
    pruneFolderOpenState(layerFolderOpenState, state.config?.layers);
  }
  return removed;
}
