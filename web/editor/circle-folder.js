// The folder contents of a circle (container layer): preset, colour theme and colours,
// position, entrance animation, background disc and the buttons that add layers to it.
import {
  COLOR_THEMES,
  addLayerToContainer,
  applyPresetToContainer,
  createDefaultLayer,
  createSatelliteLayer,
  getPresetOptions,
  resetContainerToCustom,
} from '../model/index.js';
import { applyFolderOpenState } from './folder-state.js';
import { layerFolderContext, paramPanel, rebuildAndRefresh, rebuildOnly } from './param-dependencies.js';
import {
  addLayerKindOptions,
  containerAnimationEasingOptions,
  containerAnimationTypeOptions,
  entranceVisibility,
  getColorThemeOptions,
} from './folder-options.js';
import {
  addButton,
  addCheckbox,
  addColor,
  addOptions,
  addSlider,
  editsRecord,
  isNonEmptyText,
  isRecord,
  ownEntry,
} from './gui-values.js';

// Written before the controls are bound, without a rebuild.
export function fillCircleFields(circle) {
  if (typeof circle.presetKey !== 'string') circle.presetKey = '';
  if (!isNonEmptyText(circle._colorTheme)) circle._colorTheme = 'custom';
  if (!isRecord(circle.circleBackground)) {
    circle.circleBackground = { enabled: false, color: '#000000', opacity: 0.5 };
  }
}

function keyedFolder(parent, title, key) {
  const folder = parent.addFolder(title);
  applyFolderOpenState(folder, paramPanel().layerFolderOpenState, key, false);
  return folder;
}

export function applyColorTheme(circle, theme) {
  const palette = ownEntry(COLOR_THEMES, theme);
  if (palette) {
    circle.baseColor = palette.baseColor;
    circle.subColor = palette.subColor;
  }
}

function buildSettings(folder, circle, key) {
  const { t } = paramPanel();
  const settings = keyedFolder(folder, t('circleSettings'), `${key}/circleSettings`);
  addOptions(settings, circle, '_colorTheme', getColorThemeOptions(), t('colorTheme'), (theme) => {
    applyColorTheme(circle, theme);
    rebuildAndRefresh();
  });
  addColor(settings, circle, 'baseColor', t('baseColor'))?.onChange(rebuildOnly);
  addColor(settings, circle, 'subColor', t('subColor'))?.onChange(rebuildOnly);
  addSlider(settings, circle, 'opacity', 0, 1, undefined, t('opacity'))?.onChange(rebuildOnly);
  addSlider(settings, circle, 'radius', 0.5, 4, undefined, t('radius'))?.onChange(rebuildOnly);
  addSlider(settings, circle, 'speed', 0, 5, undefined, t('speed'))?.onChange(rebuildOnly);
  addSlider(settings, circle, 'intensity', 0, 5, undefined, t('intensity'))?.onChange(rebuildOnly);

  const position = keyedFolder(settings, t('positionFolder'), `${key}/circleSettings/position`);
  for (const field of ['positionX', 'positionY', 'positionZ']) {
    addSlider(position, circle, field, -10, 10, 0.1, t(field))?.onChange(rebuildOnly);
  }

  buildEntranceControls(settings, circle, key);

  const background = keyedFolder(settings, t('circleBackground'), `${key}/circleSettings/circleBackground`);
  const bg = circle.circleBackground;
  addCheckbox(background, bg, 'enabled', t('circleBgEnabled'))?.onChange(rebuildOnly);
  addColor(background, bg, 'color', t('circleBgColor'))?.onChange(rebuildOnly);
  addSlider(background, bg, 'opacity', 0, 1, undefined, t('circleBgOpacity'))?.onChange(rebuildOnly);
}

const POST_ORBIT_SLIDERS = [
  ['centerX', -10, 10, 0.1, 'containerAnimPostCenterX'],
  ['centerY', -10, 10, 0.1, 'containerAnimPostCenterY'],
  ['radius', 0.1, 10, 0.1, 'containerAnimPostRadius'],
  ['speed', 0.1, 5, 0.1, 'containerAnimPostSpeed'],
  ['phase', -6.2832, 6.2832, 0.01, 'containerAnimPostPhase'],
];

function buildEntranceControls(settings, circle, key) {
  const { t } = paramPanel();
  const folder = keyedFolder(settings, t('containerAnimation'), `${key}/circleSettings/containerAnim`);
  const anim = circle.containerAnimation;
  // Normalisation completes the record of top-level circles; a nested one may lack it.
  if (!isRecord(anim)) return;
  const show = entranceVisibility(anim.type);
  const slider = (field, min, max, step, label) =>
    addSlider(folder, anim, field, min, max, step, t(label))?.onChange(rebuildOnly);

  addOptions(folder, anim, 'type', containerAnimationTypeOptions(), t('containerAnimType'), rebuildAndRefresh);
  if (show.distance) slider('distance', 0.5, 10, 0.1, 'containerAnimDistance');
  if (show.timed) {
    slider('duration', 0.1, 5, 0.1, 'containerAnimDuration');
    slider('delay', 0, 5, 0.1, 'containerAnimDelay');
    addOptions(folder, anim, 'easing', containerAnimationEasingOptions(), t('containerAnimEasing'), rebuildOnly);
  }
  if (show.start) {
    slider('startX', -10, 10, 0.1, 'containerAnimStartX');
    slider('startY', -10, 10, 0.1, 'containerAnimStartY');
    slider('startZ', -10, 10, 0.1, 'containerAnimStartZ');
  }
  if (show.orbit) {
    slider('orbitRadius', 0.5, 10, 0.1, 'containerAnimOrbitRadius');
    slider('orbitSpeed', 0.1, 5, 0.1, 'containerAnimOrbitSpeed');
  }
  const post = anim.postOrbit;
  if (!show.timed || !isRecord(post)) return;
  addCheckbox(folder, post, 'enabled', t('containerAnimPostOrbit'))?.onChange(rebuildAndRefresh);
  if (post.enabled !== true) return;
  for (const [field, min, max, step, label] of POST_ORBIT_SLIDERS) {
    addSlider(folder, post, field, min, max, step, t(label))?.onChange(rebuildOnly);
  }
}

export function newLayerOfKind(kind) {
  if (kind === 'Satellite') return createSatelliteLayer();
  return createDefaultLayer(kind === 'Rune' ? 'Text' : kind);
}

// Everything of a circle's folder but its children, which the layer folder adds.
export function buildCircleFolder(folder, circle, holdingArray, key) {
  const { t } = paramPanel();
  addOptions(folder, circle, 'presetKey', getPresetOptions(), t('circlePreset'), (presetKey) => {
    if (presetKey === '') resetContainerToCustom(circle);
    else applyPresetToContainer(circle, presetKey);
  });
  buildSettings(folder, circle, key);

  const choice = { type: 'Ring' };
  editsRecord(addOptions(folder, choice, 'type', addLayerKindOptions(true), t('addLayerType')), circle);
  addButton(folder, t('addLayer'), () => addLayerToContainer(circle, newLayerOfKind(choice.type)), circle);

  const { state, removeLayerFromArray } = layerFolderContext();
  // Top-level circles are deleted from the layer list.
  if (holdingArray !== state.config?.layers) {
    addButton(
      folder,
      t('deleteLayer'),
      () => {
        removeLayerFromArray(holdingArray, circle);
        rebuildAndRefresh();
      },
      circle,
    );
  }
}
