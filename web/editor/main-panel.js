// The main lil-gui panel in `gui-container`: the parameter folder, which shows the folder of
// the one selected layer, and the layer actions. Also the selection toggle, the two
// page-side refresh calls and the removal of a layer with its effect on the selection and
// on the stored folder states.
import GUI from 'lil-gui';
import { flattenLayers, removeLayerById, walkLayers } from '../model/index.js';
import { updateSelectionHighlight } from '../viewer/index.js';
import { t } from './text-lookup.js';
import { renderLayerPanel } from './layer-list.js';
import { buildLayerFolder } from './layer-folder.js';
import { layerFolderOpenState, captureFolderOpenState, pruneFolderOpenState } from './folder-state.js';
import { withSteadyFolders } from './folder-opening.js';

// {state, viewer, clearStaleSelection}: the application state, the viewer record (orbit
// controls, canvas, highlight) and the core's stale-selection check. Set once at start-up.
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

export function selectLayerAndRefreshGUI(id) {
  const state = currentState();
  state._selectedLayerId = state._selectedLayerId === id ? null : id;
  renderLayerPanel();
  refreshParamsPanel();
  highlightSelection();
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
  const layer = flattenLayers(layers).find((record) => record.id === id);
  if (!layer) {
    paramsFolder.close();
    return;
  }
  paramsFolder.open();
  buildLayerFolder(layer, paramsFolder, findParentArray(id, layers), 'layers');
}

export function updateLayersGUI() {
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
      message.textContent = t('noLayers');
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

// Neither rebuilds nor refreshes: the callers do both afterwards.
export function removeLayerFromArray(layers, id) {
  const state = currentState();
  const { removed, nextSelectedLayerId } = removeLayerById(layers, id, state._selectedLayerId);
  if (removed) {
    state._selectedLayerId = nextSelectedLayerId;
    pruneFolderOpenState(layerFolderOpenState, state.config?.layers);
  }
  return removed;
}
