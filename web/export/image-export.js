// The three PNG exports and the library thumbnail. The application core hands its live objects
// over once, in the image export record; every member is read when an action runs.
import { BOOST_PRESETS, BOOST_PRESET_NAMES } from './visibility-boost.js';
import { fileNameAround } from './file-names.js';

const LOG_TAG = '[ImageExport]';
const PNG_FILTERS = [{ name: 'PNG', extensions: ['png'] }];
const DEFAULT_EDGE = 1024;
const THUMBNAIL_EDGE = 128;
const BOOST_LABEL_KEYS = {
  none: 'visibilityBoostNone',
  weak: 'visibilityBoostWeak',
  medium: 'visibilityBoostMedium',
  strong: 'visibilityBoostStrong',
  custom: 'visibilityBoostCustom',
};

// {state, getCurrentCircle, getTotalTime, renderer, t, saveFile, dataURLtoBytes,
//  getViewerBackgroundColorHex, createOffscreenCaptureContext, createSideViewCaptureContext,
//  getPngBackgroundSuffix}
let imageExportDependencies = null;

export function setImageExportDependencies(record) {
  imageExportDependencies = record;
}

function deps() {
  if (!imageExportDependencies) throw new Error('image export dependencies are not set');
  return imageExportDependencies;
}

export function buildCaptureOptions(overrides = {}) {
  const { state, renderer, getViewerBackgroundColorHex } = deps();
  return {
    backgroundColor: getViewerBackgroundColorHex(),
    customBoostSettings: {
      opacityScale: state.pngBoostOpacityScale,
      minOpacity: state.pngBoostMinOpacity,
      additiveOpacityCap: state.pngBoostAdditiveCap,
    },
    sourceRenderer: renderer,
    ...overrides,
  };
}

// Creates a context, takes the image of the last time and always releases the context. The
// poses before it only move the animations on, so their images are never encoded.
function takeImage(createContext, config, edge, options, times) {
  const context = createContext(config, edge, options);
  try {
    for (const time of times.slice(0, -1)) context.render(time);
    return context.capture(times.at(-1));
  } finally {
    context.dispose();
  }
}

// `side` picks the side view, `middle` goes into the file name ("", "_side", "_texture") and
// `animated` advances the figure to the current time.
async function exportImage({ side, middle, animated }) {
  const d = deps();
  if (!d.getCurrentCircle()) return;
  let bytes;
  let fileName;
  try {
    const { state } = d;
    const edge = state.pngResolution || DEFAULT_EDGE;
    const transparent = state.pngTransparentBackground === true;
    const options = buildCaptureOptions({ transparent, visibilityBoost: state.pngVisibilityBoost || 'none' });
    const createContext = side ? d.createSideViewCaptureContext : d.createOffscreenCaptureContext;
    // The first capture at 0 starts the rotations, so the second advances them by the whole time.
    const times = animated ? [0, d.getTotalTime()] : [0];
    const image = takeImage(createContext, state.config, edge, options, times);
    bytes = d.dataURLtoBytes(image);
    fileName = fileNameAround(state.config, 'arcanix_', `${middle}_${edge}px${d.getPngBackgroundSuffix(transparent)}.png`);
  } catch (error) {
    console.error(LOG_TAG, 'capture failed:', error);
    return;
  }
  await d.saveFile(bytes, fileName, PNG_FILTERS);
}

export function exportPNG() {
  return exportImage({ side: false, middle: '', animated: true });
}

export function exportPNGSideView() {
  return exportImage({ side: true, middle: '_side', animated: true });
}

// The flat texture shows the figure at rest, as it stands at time 0.
export function exportTexture() {
  return exportImage({ side: false, middle: '_texture', animated: false });
}

// Opaque on the viewer's background, so no boost applies.
export function captureLibraryThumbnail() {
  const d = deps();
  const options = buildCaptureOptions({ transparent: false });
  return takeImage(d.createOffscreenCaptureContext, d.state.config, THUMBNAIL_EDGE, options, [0, d.getTotalTime()]);
}

export function getVisibilityBoostOptions() {
  const { t } = deps();
  const options = {};
  for (const name of BOOST_PRESET_NAMES) options[t(BOOST_LABEL_KEYS[name])] = name;
  return options;
}

export function applyVisibilityBoostPresetToState(preset) {
  if (preset === 'custom') return;
  const { state } = deps();
  const values = Object.hasOwn(BOOST_PRESETS, preset) ? BOOST_PRESETS[preset] : BOOST_PRESETS.none;
  state.pngBoostOpacityScale = values.opacityScale;
  state.pngBoostMinOpacity = values.minOpacity;
  state.pngBoostAdditiveCap = values.additiveOpacityCap;
}
