// Page start-up. The order matters: each step uses what the steps before it made.
import { createBlankConfig, createDefaultLayer, normalizeConfigArcanixs, setLayerDefaultsDependencies } from '../model/index.js';
import { addArcanix, stackVertically, replayIntro } from '../model/index.js';
import {
  duplicateLayerInArray,
  getArcanixDisplayName,
  isArcanixLayer,
  moveLayerDown,
  moveLayerUp,
} from '../model/index.js';
import { createTextDictionary, setTextDependencies, t, updateOverlayText } from '../editor/index.js';
import { initHeaderPanels, initHeaderPopovers, renderSettingsModal, setHeaderPanelsContext } from '../editor/index.js';
import { layerFolderOpenState, setLayerFolderDependencies, setParamPanelDependencies } from '../editor/index.js';
import {
  initGUI,
  removeLayerFromArray,
  selectLayerAndRefreshGUI,
  setLayerPanelDependencies,
  setMainPanelDependencies,
  updateLayersGUI,
  updateShownValues,
  renderLayerPanel,
  refreshParamsPanel,
} from '../editor/index.js';
import {
  autosaveConfig,
  createAutosaveNotice,
  loadConfigFromStorage,
  loadDeveloperModeFromStorage,
  loadLanguageFromStorage,
} from '../export/index.js';
import {
  createOffscreenCaptureContext,
  createSideViewCaptureContext,
  dataURLtoBytes,
  exportPNG,
  exportPNGSideView,
  exportTexture,
  getPngBackgroundSuffix,
  saveFile,
  setImageExportDependencies,
} from '../export/index.js';
import {
  captureLibraryThumbnail,
  initLibraryPanel,
  renderLibraryPanel,
  saveToLibrary,
  setLibraryDependencies,
} from '../export/index.js';
import {
  applyVisibilityBoostPresetToState,
  clearSavedData,
  exportJSON,
  getVisibilityBoostOptions,
  importJSON,
  newProject,
  openTextFile,
  saveDeveloperModeToStorage,
  saveLanguageToStorage,
  setProjectFileDependencies,
  updateWindowTitle,
} from '../export/index.js';
import {
  createViewer,
  installDragMode,
  getViewerBackgroundColorHex,
  initLayerGuiSplitter,
  initPanelSplitter,
  renderLoop,
  resizeViewer,
} from '../viewer/index.js';
import { exportGLB, setGlbExportDependencies } from '../model-export/index.js';
import { createState } from './state.js';
import { createHistory, keepFillIns, pushHistory, redo, undo } from './history.js';
import { createRebuild } from './rebuild.js';
import { clearStaleSelection } from './selection.js';
import { installKeyboardShortcuts } from './keyboard.js';

export function startApp(win = window) {
  const dictionary = createTextDictionary();
  const viewer = createViewer(win);
  const history = createHistory();
  // The drag listeners ignore every event until the state is filled in below.
  const dragDependencies = {};
  installDragMode(viewer, dragDependencies);

  const language = loadLanguageFromStorage();
  const state = createState({
    language,
    config: normalizeConfigArcanixs(createBlankConfig(language)),
    developerMode: loadDeveloperModeFromStorage(),
    actions: {
      exportGLB,
      exportJSON,
      importJSON,
      exportPNG,
      exportPNGSideView,
      exportTexture,
      addArcanix,
      stackVertically,
      replayIntro,
      clearSavedData,
    },
  });
  // The notice is made below, before anything updates the texts.
  setTextDependencies({ state, dictionary, renderLibraryPanel, updateNoticeText: () => autosaveNotice.updateText() });

  const autosave = loadConfigFromStorage();
  if (autosave) state.config = normalizeConfigArcanixs(autosave);

  // Every autosave write, the layer list's own included, tells the notice whether it was kept.
  const autosaveNotice = createAutosaveNotice({ document: win.document, t });
  const keepAutosave = (config) => autosaveNotice.report(autosaveConfig(config));
  const saveConfig = () => keepAutosave(state.config);
  const recordHistory = () => pushHistory(history, state.config);
  const rebuild = createRebuild({ viewer, state, saveConfig, recordHistory });
  setMainPanelDependencies({
    state,
    viewer,
    clearStaleSelection,
    keepFillIns: (build) => keepFillIns(history, state.config, build),
  });
  Object.assign(dragDependencies, { state, rebuild, updateLayersGUI, renderLayerPanel, refreshParamsPanel });
  // Normalising may change the snapshot (a document without circles gets one): that is no edit.
  const restoreSnapshot = (text, keepRestored) => {
    state.config = normalizeConfigArcanixs(JSON.parse(text));
    keepRestored(state.config);
    rebuild();
    updateLayersGUI();
  };

  setImageExportDependencies({
    state,
    getCurrentCircle: () => viewer.currentCircle,
    getTotalTime: () => viewer.totalTime,
    renderer: viewer.renderer,
    t,
    saveFile,
    dataURLtoBytes,
    getViewerBackgroundColorHex: () => getViewerBackgroundColorHex(viewer),
    createOffscreenCaptureContext,
    createSideViewCaptureContext,
    getPngBackgroundSuffix,
  });
  setGlbExportDependencies({ state, getCurrentCircle: () => viewer.currentCircle, t, saveFile });
  setLibraryDependencies({
    state,
    t,
    rebuild,
    updateLayersGUI,
    captureLibraryThumbnail,
    newProject,
    resizeViewer: () => resizeViewer(viewer),
  });
  setLayerPanelDependencies({
    t,
    state,
    rebuild,
    updateLayersGUI,
    updateShownValues,
    selectLayerAndRefreshGUI,
    isArcanixLayer,
    getArcanixDisplayName,
    normalizeConfigArcanixs,
    createBlankConfig,
    moveLayerUp,
    moveLayerDown,
    duplicateLayerInArray,
    removeLayerFromArray,
    saveConfigToStorage: keepAutosave,
    pushHistory: recordHistory,
  });
  setParamPanelDependencies({ t, rebuild, updateLayersGUI, layerFolderOpenState });
  setLayerFolderDependencies({ state, removeLayerFromArray });
  setLayerDefaultsDependencies({ state, t, rebuild, updateLayersGUI, createDefaultLayer });
  setProjectFileDependencies({
    state,
    t,
    rebuild,
    updateLayersGUI,
    saveFile,
    openTextFile,
    saveToLibrary,
    renderLibraryPanel,
    updateWindowTitle,
  });

  updateOverlayText();
  initGUI();
  rebuild();

  const resize = () => resizeViewer(viewer);
  initPanelSplitter(resize, win.document);
  initLibraryPanel();
  initLayerGuiSplitter(win.document);

  setHeaderPanelsContext({ state, helpers: { getVisibilityBoostOptions, applyVisibilityBoostPresetToState } });
  initHeaderPopovers(win.document);
  initHeaderPanels();
  renderSettingsModal({
    t,
    state,
    saveLanguageToStorage,
    saveDeveloperModeToStorage,
    updateOverlayText,
    initGUI,
    initHeaderPanels,
  });

  resize();
  renderLoop(viewer, () => state._selectedLayerId);

  installKeyboardShortcuts(win, {
    undo: () => undo(history, restoreSnapshot),
    redo: () => redo(history, restoreSnapshot),
    saveToLibrary,
    exportGLB,
  });
  win.addEventListener('resize', resize);

  return { state, viewer, history, rebuild, updateLayersGUI };
}
