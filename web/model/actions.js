// Layer actions of the main panel. They reach the document, the stacking
// distance and the refresh calls only through the layer-defaults record.

import {
  callRebuild,
  currentConfig,
  getLayerDefaultsDependencies,
  refresh,
} from './dependencies.js';
import { createDefaultLayer } from './new-layers.js';
import { createArcanixContainer, isArcanixLayer } from './records.js';
import { isFiniteNumber, isRecord } from './util.js';

const NUMBERED_CONTAINER_ID = /^arcanix-([0-9]+)$/;

function topLevelContainers() {
  const layers = currentConfig()?.layers;
  return Array.isArray(layers) ? layers.filter(isArcanixLayer) : [];
}

// Copies ("_copy_" suffix), other ids and nested containers do not count.
export function nextArcanixNumber() {
  let highest = 0;
  for (const container of topLevelContainers()) {
    if (typeof container.id !== 'string') continue;
    const match = NUMBERED_CONTAINER_ID.exec(container.id);
    if (!match) continue;
    const value = Number.parseInt(match[1], 10);
    if (Number.isFinite(value) && value > highest) highest = value;
  }
  return highest + 1;
}

export function addTopLevelLayer(layer) {
  const config = currentConfig();
  if (!isRecord(config)) return;
  if (!Array.isArray(config.layers)) config.layers = [];
  config.layers.push(layer);
  refresh();
}

export function addLayerToContainer(container, layer) {
  if (!isArcanixLayer(container)) return;
  if (!Array.isArray(container.children)) container.children = [];
  container.children.push(layer);
  refresh();
}

export function addArcanix() {
  const n = nextArcanixNumber();
  // Made before anything is inserted, so the three share one number.
  const children = [
    createDefaultLayer('Ring'),
    createDefaultLayer('Shape'),
    createDefaultLayer('Text'),
  ];
  addTopLevelLayer(createArcanixContainer(n, children));
}

export function stackVertically() {
  const containers = topLevelContainers();
  if (containers.length < 2) return;
  const stackSpacing = getLayerDefaultsDependencies()?.state?.stackSpacing;
  const spacing = isFiniteNumber(stackSpacing) ? stackSpacing : 1.5;
  containers.forEach((container, index) => {
    // + 0 turns the -0 of a negative spacing into a plain 0 for the first circle.
    container.positionZ = index * spacing + 0;
  });
  refresh();
}

// A rebuild resets the animation time, which replays every entrance.
export function replayIntro() {
  callRebuild();
}
