// Controls every layer folder carries besides its style controls: the generic parameter
// control, the animation block, the transform, the radial repeat and the mask.
import { normalizeAnimation } from '../model/index.js';
import { applyFolderOpenState } from './folder-state.js';
import { paramPanel, rebuildAndRefresh, rebuildOnly } from './param-dependencies.js';
import { genericRange } from './param-ranges.js';
import { addButton, addCheckbox, addOptions, addSlider, editsRecord, isFiniteNumber, isRecord } from './gui-values.js';

const TWO_PI = Math.PI * 2;

export function addParamController(folder, params, field) {
  const value = params[field];
  // Objects, arrays, null and absent values cannot be bound; they keep their value unseen.
  if (value === null || value === undefined || typeof value === 'object' || typeof value === 'function') {
    return null;
  }
  let control;
  if (typeof value === 'number') {
    const { min, max, step } = genericRange(field, value);
    control = step === undefined ? folder.add(params, field, min, max) : folder.add(params, field, min, max, step);
  } else {
    control = folder.add(params, field);
  }
  return control?.onChange(rebuildOnly) ?? null;
}

export function buildGenericParams(folder, layer) {
  if (!isRecord(layer?.params)) return;
  for (const field of Object.keys(layer.params)) addParamController(folder, layer.params, field);
}

const ANIMATION_SLIDERS = [
  ['orbitSpeed', -5, 5],
  ['orbitRadius', 0, 5],
  ['orbitPhase', -TWO_PI, TWO_PI],
];

const ALWAYS_SHOWN = [
  ['pulseEnabled'],
  ['pulseSpeed', 0, 10],
  ['pulseMagnitude', 0, 1],
  ['flickerEnabled'],
  ['flickerSpeed', 0.5, 20],
  ['flickerIntensity', 0, 1],
  ['expandFadeEnabled'],
  ['expandScale', 1.05, 3],
  ['expandDuration', 0.2, 10],
  ['expandPhase', 0, 1],
];

export function buildAnimationControls(folder, animation) {
  const { t } = paramPanel();
  normalizeAnimation(animation);
  if (animation.rotateSpeed !== undefined) {
    if (animation.rotateStep === undefined) animation.rotateStep = 0;
    addSlider(folder, animation, 'rotateSpeed', -5, 5, undefined, t('rotateSpeed'))?.onChange(rebuildOnly);
    addSlider(folder, animation, 'rotateStep', 0, 90, 1, t('rotateStep'))?.onChange(rebuildOnly);
  }
  for (const [field, min, max] of ANIMATION_SLIDERS) {
    if (animation[field] === undefined) continue;
    addSlider(folder, animation, field, min, max, undefined, t(field))?.onChange(rebuildOnly);
  }
  for (const [field, min, max] of ALWAYS_SHOWN) {
    const control =
      min === undefined
        ? addCheckbox(folder, animation, field, t(field))
        : addSlider(folder, animation, field, min, max, undefined, t(field));
    control?.onChange(rebuildOnly);
  }
  buildSpeedCurveControls(folder, animation);
}

const SPEED_CURVE_SLIDERS = [
  ['amplitude', -2, 2, 'speedCurveAmplitude'],
  ['frequency', 0, 5, 'speedCurveFrequency'],
  ['phase', -TWO_PI, TWO_PI, 'speedCurvePhase'],
  ['offset', -2, 4, 'speedCurveOffset'],
];

function buildSpeedCurveControls(folder, animation) {
  const { t } = paramPanel();
  const curve = animation.speedCurve;
  if (!isRecord(curve)) {
    addButton(
      folder,
      t('addSpeedCurve'),
      () => {
        animation.speedCurve = { type: 'sine', amplitude: 1, frequency: 1, phase: 0, offset: 1 };
        rebuildAndRefresh();
      },
      animation,
    );
    return;
  }
  // No key: the curve's folder opens at every build.
  const curveFolder = folder.addFolder(t('speedCurve'));
  if (curve.type !== undefined) {
    addOptions(curveFolder, curve, 'type', ['sine'], t('speedCurveType'), rebuildOnly);
  }
  for (const [field, min, max, key] of SPEED_CURVE_SLIDERS) {
    if (curve[field] === undefined) continue;
    addSlider(curveFolder, curve, field, min, max, undefined, t(key))?.onChange(rebuildOnly);
  }
  addButton(
    curveFolder,
    t('removeSpeedCurve'),
    () => {
      delete animation.speedCurve;
      rebuildAndRefresh();
    },
    animation,
  );
}

function identityTransform() {
  return {
    scale: { x: 1, y: 1, z: 1 },
    rotation: { x: 0, y: 0, z: 0 },
    position: { x: 0, y: 0, z: 0 },
  };
}

const TRANSFORM_PARTS = [
  ['scale', 'transformScale', 0.01, 4, ['X', 'Y', 'Z']],
  ['rotation', 'transformRotation', -TWO_PI, TWO_PI, ['X (rad)', 'Y (rad)', 'Z (rad)']],
  ['position', 'transformPosition', -5, 5, ['X', 'Y', 'Z']],
];

export function buildTransformControls(layerFolder, layer, key) {
  const { t, layerFolderOpenState } = paramPanel();
  const folder = layerFolder.addFolder(t('layerTransform'));
  applyFolderOpenState(folder, layerFolderOpenState, `${key}/transform`, false);
  const toggle = { enabled: isRecord(layer.transform) };
  const toggleControl = folder
    .add(toggle, 'enabled')
    .name(t('transformEnabled'))
    .onChange((on) => {
      if (on) layer.transform = identityTransform();
      else delete layer.transform;
      rebuildAndRefresh();
    });
  editsRecord(toggleControl, layer);
  if (!toggle.enabled) return;
  const transform = layer.transform;
  const identity = identityTransform();
  for (const [part] of TRANSFORM_PARTS) {
    if (transform[part] === undefined || transform[part] === null) transform[part] = identity[part];
  }
  for (const [part, titleKey, min, max, labels] of TRANSFORM_PARTS) {
    const partFolder = folder.addFolder(t(titleKey));
    ['x', 'y', 'z'].forEach((axis, i) => {
      addSlider(partFolder, transform[part], axis, min, max, 0.01, labels[i])?.onChange(rebuildOnly);
    });
  }
}

export function buildRepeatControls(layerFolder, layer, key) {
  const { t, layerFolderOpenState } = paramPanel();
  // The assembler repeats only for a count that is a finite number above 1 ("4" as text is none).
  const toggle = { enabled: isRecord(layer.repeat) && isFiniteNumber(layer.repeat.count) && layer.repeat.count > 1 };
  const toggleControl = layerFolder
    .add(toggle, 'enabled')
    .name(t('repeat'))
    .onChange((on) => {
      if (on) layer.repeat = { count: 3, radius: 1, startAngle: 0, rotateToTangent: false };
      else delete layer.repeat;
      rebuildAndRefresh();
    });
  editsRecord(toggleControl, layer);
  if (!toggle.enabled) return;
  const repeat = layer.repeat;
  const folder = layerFolder.addFolder(t('repeat'));
  applyFolderOpenState(folder, layerFolderOpenState, `${key}/repeat`, true);
  addSlider(folder, repeat, 'count', 2, 16, 1, t('repeatCount'))?.onChange(rebuildOnly);
  addSlider(folder, repeat, 'radius', 0.05, 3, undefined, t('repeatRadius'))?.onChange(rebuildOnly);
  addSlider(folder, repeat, 'startAngle', -Math.PI, Math.PI, undefined, t('repeatStartAngle'))?.onChange(
    rebuildOnly,
  );
  addCheckbox(folder, repeat, 'rotateToTangent', t('repeatRotateToTangent'))?.onChange(rebuildOnly);
}

export function getMaskModeOptions() {
  const { t } = paramPanel();
  return { [t('maskModeExclude')]: 'exclude', [t('maskModeInclude')]: 'include' };
}

export function buildMaskControls(layerFolder, layer) {
  const { t } = paramPanel();
  addCheckbox(layerFolder, layer, 'maskEnabled', t('maskEnabled'))?.onChange(rebuildOnly);
  addOptions(layerFolder, layer, 'maskMode', getMaskModeOptions(), t('maskMode'), rebuildOnly);
}
