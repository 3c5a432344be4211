// Layer actions of the main panel. They reach the document, the stacking
// distance and the refresh calls only through the layer-defaults record.

import {
  callRebuild,
  currentConfig,
  getLayerDefaultsDependencies,
  refresh,
} from './dependencies.js';
import { createDefaultLayers } from './new-layers.js';
import { createArcanixContainer, isArcanixLayer } from './records.js';
import { collectLayerIds } from './tree.js';
import { isFiniteNumber, isRecord } from './util.js';

const NUMBERED_CONTAINER_ID = /^arcanix-([0-9]+)$/;

function topLevelContainers() {
  const layers = currentConfig()?.layers;
  return Array.isArray(layers) ? layers.filter(isArcanixLayer) : [];
}

// Copies ("_copy_" suffix), other ids and nested containers do not count towards the highest
// number; an id that some layer already uses is passed over. The digits are read as a BigInt,
// since a float gives "arcanix-9007199254740992" itself as its successor. The result is a plain
// number while that is exact, else the BigInt.
export function nextArcanixNumber() {
  let highest = 0n;
  for (const container of topLevelContainers()) {
    if (typeof container.id !== 'string') continue;
    const match = NUMBERED_CONTAINER_ID.exec(container.id);
    if (!match) continue;
    const value = BigInt(match[1]);
    if (value > highest) highest = value;
  }
  const used = collectLayerIds(currentConfig()?.layers);
  let next = highest + 1n;
  while (used.has(`arcanix-${next}`)) next += 1n;
  return next <= BigInt(Number.MAX_SAFE_INTEGER) ? Number(next) : next;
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
  // Made together before anything is inserted, so the three share one number.
  const children = createDefaultLayers(['Ring', 'Shape', 'Text']);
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
