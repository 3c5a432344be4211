// Style selectors and the per-style parameter panels of rings, runes, effects and shapes.
import {
  applyEffectStyleDefaults,
  applyRingStyleDefaults,
  applyRuneStyleDefaults,
  applyShapeStyleDefaults,
  clampStarStep,
  maxStarStep,
  normalizeStarParams,
} from '../model/index.js';
import { paramPanel, rebuildAndRefresh, rebuildOnly } from './param-dependencies.js';
import { addParamController } from './param-controls.js';
import { DASH_ROWS, STYLE_SELECTORS, fillStyleParams, styleRows } from './style-tables.js';
import { addCheckbox, addOptions, addSlider, isRecord, isNonEmptyText } from './gui-values.js';

function buildStyleSelector(layerFolder, layer, type, applyDefaults) {
  const { t } = paramPanel();
  const { styles, fallback, label } = STYLE_SELECTORS[type];
  if (!isNonEmptyText(layer.style)) layer.style = fallback;
  addOptions(layerFolder, layer, 'style', styles, t(label), (style) => {
    applyDefaults(layer, style);
    rebuildAndRefresh();
  });
}

export function buildRingStyleSelector(layerFolder, layer) {
  buildStyleSelector(layerFolder, layer, 'Ring', applyRingStyleDefaults);
}

export function buildRuneStyleSelector(layerFolder, layer) {
  buildStyleSelector(layerFolder, layer, 'Rune', (record) => applyRuneStyleDefaults(record));
}

export function buildEffectStyleSelector(layerFolder, layer) {
  buildStyleSelector(layerFolder, layer, 'Effect', applyEffectStyleDefaults);
}

export function buildShapeStyleSelector(layerFolder, layer) {
  buildStyleSelector(layerFolder, layer, 'Shape', applyShapeStyleDefaults);
}

function ensureParams(layer) {
  if (!isRecord(layer.params)) layer.params = {};
  return layer.params;
}

// Adds the controls of the rows in order; a row's control is left out while its `when`
// field is off, and a listed field holding a value no control can show is skipped.
function addRowControls(folder, params, rows) {
  const { t } = paramPanel();
  for (const r of rows) {
    if (r.when && params[r.when] !== true) continue;
    const label = r.label === undefined ? undefined : t(r.label);
    if (r.kind === 'check' || r.kind === 'switch') {
      const onChange = r.kind === 'switch' ? rebuildAndRefresh : rebuildOnly;
      addCheckbox(folder, params, r.field, label)?.onChange(onChange);
    } else {
      addSlider(folder, params, r.field, r.min, r.max, r.step, label)?.onChange(rebuildOnly);
    }
  }
}

function buildRowsPanel(paramsFolder, layer, type) {
  const params = ensureParams(layer);
  const rows = styleRows(type, layer.style);
  fillStyleParams(params, rows);
  addRowControls(paramsFolder, params, rows);
}

export function buildRingParams(paramsFolder, layer) {
  buildRowsPanel(paramsFolder, layer, 'Ring');
}

export function buildRuneParams(paramsFolder, layer) {
  buildRowsPanel(paramsFolder, layer, 'Rune');
}

export function buildEffectParams(paramsFolder, layer) {
  buildRowsPanel(paramsFolder, layer, 'Effect');
}

export function buildShapeParams(paramsFolder, layer) {
  const params = ensureParams(layer);
  const rows = styleRows('Shape', layer.style);
  if (!rows) {
    for (const field of Object.keys(params)) addParamController(paramsFolder, params, field);
    return;
  }
  fillStyleParams(params, rows);
  if (layer.style === 'Pentagram') {
    normalizeStarParams(params);
    buildStarControls(paramsFolder, params, rows);
  } else {
    addRowControls(paramsFolder, params, rows);
  }
  buildDashControls(paramsFolder, layer);
}

function buildStarControls(folder, params, rows) {
  const { t } = paramPanel();
  addRowControls(
    folder,
    params,
    rows.filter((r) => r.field !== 'points' && r.field !== 'step'),
  );
  const pointsControl = addSlider(folder, params, 'points', 5, 15, 1, t('pentagramPoints'));
  const stepControl = addSlider(folder, params, 'step', 2, maxStarStep(params.points), 1, t('pentagramStep'));
  pointsControl.onChange((value) => {
    params.points = Math.max(5, Math.floor(value));
    params.step = clampStarStep(params.step, params.points);
    stepControl.max(maxStarStep(params.points));
    stepControl.updateDisplay();
    rebuildOnly();
  });
  stepControl.onChange((value) => {
    params.step = clampStarStep(value, params.points);
    stepControl.updateDisplay();
    rebuildOnly();
  });
}

export function buildDashControls(paramsFolder, layer) {
  const params = ensureParams(layer);
  fillStyleParams(params, DASH_ROWS);
  addRowControls(paramsFolder, params, DASH_ROWS);
}
