// Repair of every document that becomes the current one. Only the top level
// and the containers' own fields are repaired; nested layers are left alone.

import {
  createArcanixContainer,
  createBlankConfig,
  createDefaultChildLayers,
  createDefaultCircleBackground,
  createDefaultContainerAnimation,
  createDefaultPostOrbit,
  isArcanixLayer,
} from './records.js';
import { isFiniteNumber, isNonEmptyText, isRecord } from './util.js';

// Numbers count only when finite: JSON reads 1e999 as Infinity, which every
// stored copy (autosave, undo, library) would write back as null.
const THEME_NUMBERS = [
  ['opacity', 1],
  ['radius', 1.5],
  ['speed', 1],
  ['intensity', 1.5],
];

function fillNumbers(record, defaults) {
  for (const [field, value] of defaults) {
    if (!isFiniteNumber(record[field])) record[field] = value;
  }
}

function repairContainerAnimation(container) {
  if (!isRecord(container.containerAnimation)) {
    container.containerAnimation = createDefaultContainerAnimation();
  }
  const anim = container.containerAnimation;
  // `type` is deliberately not examined: an absent type stays absent.
  fillNumbers(anim, [
    ['distance', 2],
    ['duration', 1],
    ['delay', 0],
  ]);
  if (!isNonEmptyText(anim.easing)) anim.easing = 'easeOut';
  fillNumbers(anim, [
    ['orbitRadius', 1.5],
    ['orbitSpeed', 1],
    ['startX', 0],
    ['startY', 0],
    ['startZ', 0],
  ]);
  if (!isRecord(anim.postOrbit)) anim.postOrbit = createDefaultPostOrbit();
  const post = anim.postOrbit;
  if (typeof post.enabled !== 'boolean') post.enabled = false;
  fillNumbers(post, [
    ['centerX', 0],
    ['centerY', 0],
    ['radius', 1.5],
    ['speed', 1],
    ['phase', 0],
  ]);
}

function repairCircleBackground(container) {
  if (!isRecord(container.circleBackground)) {
    container.circleBackground = createDefaultCircleBackground();
  }
  const bg = container.circleBackground;
  if (typeof bg.enabled !== 'boolean') bg.enabled = false;
  if (!isNonEmptyText(bg.color)) bg.color = '#000000';
  if (!isFiniteNumber(bg.opacity)) bg.opacity = 0.5;
}

export function normalizeArcanixContainer(container, config) {
  if (!isArcanixLayer(container)) return;
  const doc = isRecord(config) ? config : {};
  if (!isNonEmptyText(container.baseColor)) {
    container.baseColor = isNonEmptyText(doc.baseColor) ? doc.baseColor : '#00ffff';
  }
  if (!isNonEmptyText(container.subColor)) {
    container.subColor = isNonEmptyText(doc.subColor) ? doc.subColor : '#ff00ff';
  }
  for (const [field, value] of THEME_NUMBERS) {
    if (!isFiniteNumber(container[field])) {
      container[field] = isFiniteNumber(doc[field]) ? doc[field] : value;
    }
  }
  fillNumbers(container, [
    ['positionX', 0],
    ['positionY', 0],
    ['positionZ', 0],
  ]);
  repairContainerAnimation(container);
  if (!isNonEmptyText(container.presetKey)) container.presetKey = '';
  if (typeof container.displayName !== 'string' || container.displayName.trim() === '') {
    container.displayName = container.id;
  }
  repairCircleBackground(container);
}

// The container that gathers loose top-level layers takes the document's theme.
function containerForLooseLayers(config, loose) {
  const container = createArcanixContainer(1, loose);
  if (isNonEmptyText(config.baseColor)) container.baseColor = config.baseColor;
  if (isNonEmptyText(config.subColor)) container.subColor = config.subColor;
  for (const [field] of THEME_NUMBERS) {
    if (isFiniteNumber(config[field])) container[field] = config[field];
  }
  return container;
}

export function normalizeConfigArcanixs(config) {
  // An array would lose its layers when saved as JSON, so it is no document.
  if (!isRecord(config)) return createBlankConfig('ja');
  if (!Array.isArray(config.layers)) config.layers = [];

  const containers = [];
  const loose = [];
  for (const layer of config.layers) {
    if (isArcanixLayer(layer)) {
      if (!Array.isArray(layer.children)) layer.children = [];
      normalizeArcanixContainer(layer, config);
      containers.push(layer);
    } else {
      loose.push(layer);
    }
  }
  if (loose.length > 0) containers.unshift(containerForLooseLayers(config, loose));
  if (containers.length === 0) {
    containers.push(createArcanixContainer(1, createDefaultChildLayers(1)));
  }
  // Ids are text: Infinity (1e999 in a file) would be written back as null and renamed on the
  // next load, so every id that is not text counts as absent and a second repair changes nothing.
  containers.forEach((container, index) => {
    if (!isNonEmptyText(container.id)) container.id = `arcanix-${index + 1}`;
    normalizeArcanixContainer(container, config);
  });
  config.layers = containers;
  return config;
}
