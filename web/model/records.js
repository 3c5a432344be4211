// Factories of the document records. Field order is part of the contract:
// undo compares JSON texts and stored files keep the order made here.

import { isRecord, isNonEmptyText } from './util.js';

export function createDefaultAnimation(overrides = {}) {
  const block = {
    rotateSpeed: 0,
    orbitSpeed: 0,
    orbitRadius: 0,
    orbitPhase: 0,
    pulseEnabled: false,
    pulseSpeed: 2,
    pulseMagnitude: 0.1,
  };
  if (isRecord(overrides)) Object.assign(block, overrides);
  return block;
}

const ANIMATION_FILL_INS = [
  ['pulseEnabled', false],
  ['pulseSpeed', 2],
  ['pulseMagnitude', 0.1],
  ['flickerEnabled', false],
  ['flickerSpeed', 5],
  ['flickerIntensity', 0.5],
  ['expandFadeEnabled', false],
  ['expandScale', 1.5],
  ['expandDuration', 2],
  ['expandPhase', 0],
];

// Rotation, orbit and speed-curve fields are never added: the animation
// folder shows controls only for the fields a block already has.
export function normalizeAnimation(block) {
  if (!isRecord(block)) return;
  for (const [field, value] of ANIMATION_FILL_INS) {
    if (block[field] === undefined) block[field] = value;
  }
}

export function createDefaultPostOrbit() {
  return { enabled: false, centerX: 0, centerY: 0, radius: 1.5, speed: 1, phase: 0 };
}

export function createDefaultContainerAnimation() {
  return {
    type: 'none',
    distance: 2,
    duration: 1,
    delay: 0,
    easing: 'easeOut',
    startX: 0,
    startY: 0,
    startZ: 0,
    orbitRadius: 1.5,
    orbitSpeed: 1,
    postOrbit: createDefaultPostOrbit(),
  };
}

export function createDefaultCircleBackground() {
  return { enabled: false, color: '#000000', opacity: 0.5 };
}

export function isArcanixLayer(value) {
  return isRecord(value) && value.type === 'Group' && value.style === 'Container';
}

export function getArcanixDisplayName(container) {
  const name = container?.displayName;
  if (typeof name === 'string' && name.trim() !== '') return name.trim();
  if (isNonEmptyText(container?.id)) return container.id;
  return 'arcanix';
}

export function createDefaultChildLayers(n = 1) {
  return [
    {
      id: `ring-${n}`,
      type: 'Ring',
      style: 'Band',
      visible: true,
      params: { innerRadius: 0.6, outerRadius: 0.8, opacity: 0.4 },
      animation: createDefaultAnimation({ rotateSpeed: 0.08 }),
    },
    {
      id: `shape-${n}`,
      type: 'Shape',
      style: 'Polygon',
      visible: true,
      params: { radius: 0.5, sides: 6, rotation: 0 },
      animation: createDefaultAnimation({ rotateSpeed: -0.12 }),
    },
    {
      id: `text-${n}`,
      type: 'Rune',
      style: 'Ring',
      visible: true,
      params: { radius: 0.9, count: 24 },
      animation: createDefaultAnimation({ rotateSpeed: -0.06 }),
    },
  ];
}

export function createArcanixContainer(n, children) {
  return {
    id: `arcanix-${n}`,
    displayName: `arcanix-${n}`,
    type: 'Group',
    style: 'Container',
    visible: true,
    presetKey: '',
    baseColor: '#00ffff',
    subColor: '#ff00ff',
    opacity: 1,
    radius: 1.5,
    speed: 1,
    intensity: 1.5,
    positionX: 0,
    positionY: 0,
    positionZ: 0,
    containerAnimation: createDefaultContainerAnimation(),
    circleBackground: createDefaultCircleBackground(),
    params: {},
    children: Array.isArray(children) ? children : [],
  };
}

export function createBlankConfig(language = 'ja') {
  return {
    type: 'custom',
    name: language === 'ja' ? '新規アルカニクス' : 'New Arcanix',
    nameEn: 'New Arcanix',
    nameJa: '新規アルカニクス',
    baseColor: '#00ffff',
    subColor: '#ff00ff',
    opacity: 1,
    radius: 1.5,
    speed: 1,
    intensity: 1.5,
    layers: [createArcanixContainer(1, createDefaultChildLayers(1))],
  };
}
