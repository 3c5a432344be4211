// Turning presets into circle content, and the preset selector's names.

import {
  currentConfig,
  getLayerDefaultsDependencies,
  refresh,
  requireDependencies,
} from './dependencies.js';
import { normalizeArcanixContainer, normalizeConfigArcanixs } from './normalize.js';
import { BUILTIN_PRESETS } from './presets.js';
import {
  createArcanixContainer,
  createDefaultContainerAnimation,
  isArcanixLayer,
} from './records.js';
import { collectLayerIds, flattenLayers, freeCopySuffix, suffixLayerIds } from './tree.js';
import { deepCopy, hasOwnKey, isNonEmptyText } from './util.js';

const THEME_FIELDS = ['baseColor', 'subColor', 'opacity', 'radius', 'speed', 'intensity'];

function isPresetKey(key) {
  return hasOwnKey(BUILTIN_PRESETS, key);
}

export function getPresetDisplayName(key) {
  if (!isPresetKey(key)) return key;
  const preset = BUILTIN_PRESETS[key];
  const language = getLayerDefaultsDependencies()?.state?.language;
  if (language === 'ja' && isNonEmptyText(preset.nameJa)) return preset.nameJa;
  if (language === 'en' && isNonEmptyText(preset.nameEn)) return preset.nameEn;
  return isNonEmptyText(preset.name) ? preset.name : key;
}

export function getPresetNameMap() {
  const map = {};
  for (const key of Object.keys(BUILTIN_PRESETS)) map[getPresetDisplayName(key)] = key;
  return map;
}

export function getPresetOptions() {
  const t = getLayerDefaultsDependencies()?.t;
  const customLabel = typeof t === 'function' ? t('circlePresetCustom') : 'circlePresetCustom';
  return { [customLabel]: '', ...getPresetNameMap() };
}

export function containerFromPreset(key, n) {
  if (!isPresetKey(key)) return createArcanixContainer(n);
  const presetDocument = normalizeConfigArcanixs(deepCopy(BUILTIN_PRESETS[key]));
  const first = presetDocument.layers[0];
  if (!isArcanixLayer(first)) return createArcanixContainer(n);
  const container = deepCopy(first);
  container.id = `arcanix-${n}`;
  if (!isNonEmptyText(container.presetKey)) container.presetKey = key;
  normalizeArcanixContainer(container, presetDocument);
  return container;
}

// A preset keeps its fixed ids unless one of them is already used in the
// document outside this circle; then all of them take a copy suffix.
function makePresetIdsUnique(container, children) {
  const replaced = new Set(flattenLayers(container.children));
  const used = new Set();
  for (const record of flattenLayers(currentConfig()?.layers)) {
    if (!replaced.has(record)) used.add(record.id);
  }
  const ids = collectLayerIds(children);
  if (![...ids].some((id) => used.has(id))) return;
  const suffix = freeCopySuffix(children, used);
  for (const child of children) suffixLayerIds(child, suffix);
}

export function applyPresetToContainer(container, key) {
  if (!isArcanixLayer(container) || !isPresetKey(key)) return;
  const source = containerFromPreset(key, 1);
  const children = deepCopy(source.children);
  makePresetIdsUnique(container, children);
  container.presetKey = key;
  for (const field of THEME_FIELDS) container[field] = source[field];
  container.children = children;
  refresh();
}

export function resetContainerToCustom(container) {
  if (!isArcanixLayer(container)) return;
  const { createDefaultLayer } = requireDependencies();
  // Made while the old children are still in the tree: they share one number.
  const children = [
    createDefaultLayer('Ring'),
    createDefaultLayer('Shape'),
    createDefaultLayer('Text'),
  ];
  container.presetKey = '';
  container.baseColor = '#00ffff';
  container.subColor = '#ff00ff';
  container.opacity = 1;
  container.radius = 1.5;
  container.speed = 1;
  container.intensity = 1.5;
  container.positionX = 0;
  container.positionY = 0;
  container.positionZ = 0;
  container.containerAnimation = createDefaultContainerAnimation();
  container.children = children;
  refresh();
}
