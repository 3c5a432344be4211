// The one application state record. Field order matters to the panels, which list the
// record's fields in the order they were created.

const FIELD_ORDER = [
  'language',
  'config',
  'exportGLB',
  'exportJSON',
  'importJSON',
  'exportPNG',
  'exportPNGSideView',
  'exportTexture',
  'addArcanix',
  'pngResolution',
  'pngTransparentBackground',
  'pngVisibilityBoost',
  'pngBoostOpacityScale',
  'pngBoostMinOpacity',
  'pngBoostAdditiveCap',
  'pngFrameCount',
  'pngDuration',
  'dragMode',
  'stackSpacing',
  'stackVertically',
  'replayIntro',
  'clearSavedData',
  'developerMode',
  '_activeLibraryId',
  '_selectedLayerId',
  // Which of the records with the selected id was picked in the layer list (null: the first).
  '_selectedLayerRecord',
];

export const ACTION_FIELDS = [
  'exportGLB',
  'exportJSON',
  'importJSON',
  'exportPNG',
  'exportPNGSideView',
  'exportTexture',
  'addArcanix',
  'stackVertically',
  'replayIntro',
  'clearSavedData',
];

// `actions` holds the action fields whose modules exist; the others are left out rather
// than given buttons that would do nothing.
export function createState({ language, config, developerMode, actions = {} }) {
  const values = {
    language,
    config,
    pngResolution: 1024,
    pngTransparentBackground: true,
    pngVisibilityBoost: 'none',
    pngBoostOpacityScale: 1.35,
    pngBoostMinOpacity: 0.3,
    pngBoostAdditiveCap: 0.8,
    pngFrameCount: 30,
    pngDuration: 4,
    dragMode: false,
    stackSpacing: 1.5,
    developerMode: developerMode === true,
    _activeLibraryId: null,
    _selectedLayerId: null,
    _selectedLayerRecord: null,
  };
  const state = {};
  for (const field of FIELD_ORDER) {
    if (ACTION_FIELDS.includes(field)) {
      if (typeof actions[field] === 'function') state[field] = actions[field];
    } else {
      state[field] = values[field];
    }
  }
  return state;
}
