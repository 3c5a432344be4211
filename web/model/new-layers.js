// New layers offered by the editor. N counts the layer records of the current
// document; when "kind-N" is already taken, the next free N is used so that
// the editor never hands out an id that is in use.

import { currentConfig } from './dependencies.js';
import { createDefaultAnimation } from './records.js';
import { collectLayerIds, flattenLayers } from './tree.js';

function freeNumber(prefixes) {
  const layers = currentConfig()?.layers;
  const used = collectLayerIds(layers);
  let n = flattenLayers(layers).length + 1;
  while (prefixes.some((prefix) => used.has(`${prefix}-${n}`))) n += 1;
  return n;
}

function prefixOf(kind) {
  if (kind === 'Ring') return 'ring';
  if (kind === 'Shape') return 'shape';
  if (kind === 'Effect') return 'effect';
  return 'text';
}

function layerOfKind(kind, n) {
  if (kind === 'Ring') {
    return {
      id: `ring-${n}`,
      type: 'Ring',
      style: 'Band',
      visible: true,
      params: { innerRadius: 0.6, outerRadius: 0.8, opacity: 0.4 },
      animation: createDefaultAnimation({ rotateSpeed: 0.08 }),
    };
  }
  if (kind === 'Shape') {
    return {
      id: `shape-${n}`,
      type: 'Shape',
      style: 'Polygon',
      visible: true,
      params: { radius: 0.5, sides: 6, rotation: 0 },
      animation: createDefaultAnimation({ rotateSpeed: -0.12 }),
    };
  }
  if (kind === 'Effect') {
    return {
      id: `effect-${n}`,
      type: 'Effect',
      style: 'Core',
      visible: true,
      params: { radius: 0.12 },
      maskEnabled: false,
      maskMode: 'exclude',
      animation: createDefaultAnimation({
        pulseEnabled: false,
        pulseSpeed: 2,
        pulseMagnitude: 0.1,
      }),
    };
  }
  return {
    id: `text-${n}`,
    type: 'Rune',
    style: 'Ring',
    visible: true,
    params: { radius: 0.9, count: 24 },
    maskEnabled: false,
    maskMode: 'exclude',
    animation: createDefaultAnimation({ rotateSpeed: -0.06 }),
  };
}

export function createDefaultLayer(kind) {
  return layerOfKind(kind, freeNumber([prefixOf(kind)]));
}

// Layers made together share one number, free for every one of their kinds.
export function createDefaultLayers(kinds) {
  const n = freeNumber(kinds.map(prefixOf));
  return kinds.map((kind) => layerOfKind(kind, n));
}

export function createSatelliteLayer() {
  const n = freeNumber(['circle-set', 'circle-set-shape', 'circle-set-text']);
  return {
    id: `circle-set-${n}`,
    type: 'Ring',
    style: 'Band',
    visible: true,
    params: { innerRadius: 0.45, outerRadius: 0.52, opacity: 0.35 },
    animation: createDefaultAnimation({
      rotateSpeed: 0.2,
      orbitRadius: 1.1,
      orbitSpeed: 0.35,
      orbitPhase: 0,
    }),
    children: [
      {
        id: `circle-set-shape-${n}`,
        type: 'Shape',
        style: 'Hexagram',
        visible: true,
        params: { radius: 0.38 },
        animation: createDefaultAnimation({ rotateSpeed: -0.28 }),
      },
      {
        id: `circle-set-text-${n}`,
        type: 'Rune',
        style: 'Ring',
        visible: true,
        params: { radius: 0.56, count: 12 },
        animation: createDefaultAnimation({ rotateSpeed: 0.16 }),
      },
    ],
  };
}
