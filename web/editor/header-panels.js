// The header: three buttons that open pop-over panels with the export and project actions,
// and the settings button. The panels are lil-gui panels bound to the application state.
import GUI from 'lil-gui';
import { t } from './text-lookup.js';
import { withSteadyFolders } from './folder-opening.js';
import { setPhraseText } from './phrase-breaks.js';

export const HEADER_POPOVERS = [
  { button: 'hdr-png-btn', popover: 'png-popover', panel: 'pngGui' },
  { button: 'hdr-3d-btn', popover: '3d-popover', panel: 'model3dGui' },
  { button: 'hdr-project-btn', popover: 'project-popover', panel: 'projectGui' },
];

const PANEL_WIDTH = 240;
const RESOLUTIONS = [512, 1024, 2048, 4096];
const BOOST_PRESET_NAMES = ['none', 'weak', 'medium', 'strong', 'custom'];

function makePanel(GUI, host) {
  host.replaceChildren();
  const gui = withSteadyFolders(new GUI({ autoPlace: false, width: PANEL_WIDTH }));
  host.appendChild(gui.domElement);
  return gui;
}

// An action whose module is not part of this page gets no button rather than a dead one.
function addAction(gui, state, field, label) {
  if (typeof state[field] !== 'function') return null;
  return gui.add(state, field).name(label);
}

function buildImagePanel(GUI, host, { state, t, helpers }) {
  const gui = makePanel(GUI, host);
  addAction(gui, state, 'exportPNG', t('exportPng'));
  addAction(gui, state, 'exportPNGSideView', t('exportPngSideView'));
  addAction(gui, state, 'exportTexture', t('exportTexture'));

  const options = gui.addFolder(`${t('pngResolution')} / Options`);
  options.close();
  options.add(state, 'pngResolution', RESOLUTIONS).name(t('pngResolution'));
  options.add(state, 'pngTransparentBackground').name(t('pngTransparentBackground'));
  const boostChoices = helpers?.getVisibilityBoostOptions?.() ?? BOOST_PRESET_NAMES;
  const boost = options.add(state, 'pngVisibilityBoost', boostChoices).name(t('pngVisibilityBoost'));
  const boostSliders = [
    options.add(state, 'pngBoostOpacityScale', 1, 2, 0.01).name(t('pngBoostOpacityScale')),
    options.add(state, 'pngBoostMinOpacity', 0, 1, 0.01).name(t('pngBoostMinOpacity')),
    options.add(state, 'pngBoostAdditiveCap', 0, 1, 0.01).name(t('pngBoostAdditiveCap')),
  ];
  options.add(state, 'pngFrameCount', 1, 120, 1).name(t('pngFrameCount'));
  options.add(state, 'pngDuration', 0.5, 30, 0.1).name(t('pngDuration'));

  const applyPreset = (preset) => {
    helpers?.applyVisibilityBoostPresetToState?.(preset);
    for (const slider of boostSliders) {
      slider.updateDisplay();
      slider.show(preset === 'custom');
    }
  };
  boost.onChange(applyPreset);
  applyPreset(state.pngVisibilityBoost);
  return gui;
}

function build3dPanel(GUI, host, { state, t }) {
  const gui = makePanel(GUI, host);
  addAction(gui, state, 'exportGLB', t('exportGlb'));
  return gui;
}

function buildProjectPanel(GUI, host, { state, t }) {
  const gui = makePanel(GUI, host);
  addAction(gui, state, 'exportJSON', t('exportJson'));
  addAction(gui, state, 'importJSON', t('importJson'));
  addAction(gui, state, 'clearSavedData', t('clearSavedData'));
  return gui;
}

const PANEL_BUILDERS = { pngGui: buildImagePanel, model3dGui: build3dPanel, projectGui: buildProjectPanel };

// Rebuilds the three panels whole; a panel whose host is missing is null.
export function buildHeaderPanels(deps, doc = globalThis.document) {
  const panels = {};
  for (const { popover, panel } of HEADER_POPOVERS) {
    deps.currentGuis?.[panel]?.destroy();
    const host = doc.getElementById(popover);
    panels[panel] = host ? PANEL_BUILDERS[panel](deps.GUI, host, deps) : null;
    // The pop-overs' names wrap (see the style sheet): between words only.
    for (const controller of panels[panel]?.controllersRecursive() ?? []) {
      if (controller.$name) setPhraseText(controller.$name, controller._name);
    }
  }
  return panels;
}

// Handed over once at start-up: {state, helpers}, helpers being the image export's
// {getVisibilityBoostOptions, applyVisibilityBoostPresetToState}; read at every call.
let headerContext = null;
let currentGuis = { pngGui: null, model3dGui: null, projectGui: null };

export function setHeaderPanelsContext(context) {
  headerContext = context;
}

export function initHeaderPanels() {
  if (!headerContext) throw new Error('header panels context is not set');
  currentGuis = buildHeaderPanels({
    state: headerContext.state,
    t,
    GUI,
    currentGuis,
    helpers: headerContext.helpers,
  });
  return currentGuis;
}

export function closeHeaderPopovers(doc = globalThis.document) {
  for (const popover of doc.querySelectorAll('.hdr-popover.open')) popover.classList.remove('open');
  for (const button of doc.querySelectorAll('.hdr-btn.active')) button.classList.remove('active');
}

function setSettingsHidden(doc, hidden) {
  for (const id of ['settings-overlay', 'settings-modal']) {
    doc.getElementById(id)?.classList.toggle('settings-hidden', hidden);
  }
}

export function initHeaderPopovers(doc = globalThis.document) {
  for (const pair of HEADER_POPOVERS) {
    const button = doc.getElementById(pair.button);
    const popover = doc.getElementById(pair.popover);
    if (!button || !popover) continue;
    button.addEventListener('click', (event) => {
      event.stopPropagation();
      const wasOpen = popover.classList.contains('open');
      closeHeaderPopovers(doc);
      if (wasOpen) return;
      popover.classList.add('open');
      button.classList.add('active');
    });
    // Working inside a pop-over must never close it.
    popover.addEventListener('click', (event) => event.stopPropagation());
  }

  doc.getElementById('hdr-settings-btn')?.addEventListener('click', (event) => {
    event.stopPropagation();
    setSettingsHidden(doc, false);
  });
  for (const id of ['settings-overlay', 'settings-close-btn']) {
    doc.getElementById(id)?.addEventListener('click', () => setSettingsHidden(doc, true));
  }

  doc.addEventListener('click', (event) => {
    const header = doc.getElementById('app-header');
    if (!header || !header.contains(event.target)) closeHeaderPopovers(doc);
  });
}
