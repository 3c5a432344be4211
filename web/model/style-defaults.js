// Parameter sets applied when a layer's style changes. Ring, Shape and Effect
// rebuild `params` from the new style's field list, carrying over each field
// the old record defines (null counts as defined); Rune only fills gaps.

import { isFiniteNumber, isRecord } from './util.js';

const TWO_PI = Math.PI * 2;

const RING_SETS = {
  Band: [
    ['innerRadius', 0.6],
    ['outerRadius', 0.8],
    ['opacity', 0.4],
    ['arcStart', 0],
    ['arcAngle', TWO_PI],
  ],
  Double: [
    ['radius', 0.8],
    ['lineWidth', 0.015],
    ['gapWidth', 0.04],
    ['arcStart', 0],
    ['arcAngle', TWO_PI],
  ],
  Ornate: [
    ['radius', 0.8],
    ['lineWidth', 0.015],
    ['gapWidth', 0.04],
    ['tickCount', 36],
    ['arcStart', 0],
    ['arcAngle', TWO_PI],
  ],
  Segmented: [
    ['radius', 0.8],
    ['segments', 8],
    ['arcFraction', 0.7],
    ['lineWidth', 0.02],
    ['arcStart', 0],
  ],
};

const SHAPE_SETS = {
  Polygon: [
    ['radius', 0.6],
    ['sides', 6],
    ['rotation', 0],
  ],
  Circle: [
    ['radius', 0.6],
    ['rotation', 0],
  ],
  Hexagram: [
    ['radius', 0.6],
    ['vertices', 3],
  ],
  Pentagram: [
    ['radius', 0.6],
    ['points', 5],
    ['step', 2],
  ],
  Flower: [
    ['radius', 0.8],
    ['petals', 6],
  ],
  Spirograph: [
    ['R', 0.8],
    ['r', 0.2],
    ['d', 0.4],
    ['resolution', 360],
  ],
};

const EFFECT_SETS = {
  Core: [['radius', 0.12]],
  Particles: [
    ['radius', 1.1],
    ['count', 60],
    ['size', 0.02],
  ],
  Aura: [
    ['radius', 0.95],
    ['opacity', 0.28],
  ],
  MaskCircle: [
    ['radius', 0.6],
    ['fill', false],
    ['fillOpacity', 0.25],
  ],
  LightPillar: [
    ['height', 3],
    ['width', 0.5],
    ['opacity', 0.8],
    ['glowLayers', 2],
  ],
  BurstRays: [
    ['count', 8],
    ['length', 1.5],
    ['width', 0.15],
    ['opacity', 0.7],
  ],
  RisingOrbs: [
    ['count', 6],
    ['radius', 0.8],
    ['size', 0.06],
    ['speed', 0.4],
    ['riseHeight', 2.5],
  ],
};

function styleSet(table, style) {
  return typeof style === 'string' && Object.hasOwn(table, style) ? table[style] : undefined;
}

function oldParams(layer) {
  if (!isRecord(layer.params)) layer.params = {};
  return layer.params;
}

function carryOver(old, fields, special = {}) {
  const params = {};
  for (const [field, fallback] of fields) {
    if (Object.hasOwn(special, field)) params[field] = special[field];
    else params[field] = old[field] !== undefined ? old[field] : fallback;
  }
  return params;
}

// Double and Ornate keep the old circle: `radius`, else a band's `outerRadius`.
function ringRadius(old) {
  if (old.radius !== undefined) return old.radius;
  if (old.outerRadius !== undefined && old.outerRadius !== null) return old.outerRadius;
  return 0.8;
}

export function applyRingStyleDefaults(layer, style) {
  const old = oldParams(layer);
  if (style === 'Band' || style === 'Segmented') {
    layer.params = carryOver(old, RING_SETS[style]);
    return;
  }
  const fields = style === 'Double' ? RING_SETS.Double : RING_SETS.Ornate;
  layer.params = carryOver(old, fields, { radius: ringRadius(old) });
}

export function applyShapeStyleDefaults(layer, style) {
  const old = oldParams(layer);
  const fields = styleSet(SHAPE_SETS, style);
  if (!fields) return;
  layer.params = carryOver(old, fields);
  if (style === 'Pentagram') normalizeStarParams(layer.params);
}

export function applyRuneStyleDefaults(layer) {
  const params = oldParams(layer);
  if (params.radius === undefined) params.radius = 0.9;
  if (params.count === undefined) params.count = 24;
}

export function applyEffectStyleDefaults(layer, style) {
  const old = oldParams(layer);
  const fields = styleSet(EFFECT_SETS, style) ?? EFFECT_SETS.Aura;
  const special = style === 'MaskCircle' ? { fill: old.fill === true } : {};
  layer.params = carryOver(old, fields, special);
}

// A point count that is no finite number (text, absent, NaN) counts as 5;
// null counts as 0, which is raised to 5 as well.
function starPoints(points) {
  return isFiniteNumber(points) ? Math.max(5, Math.floor(points)) : 5;
}

export function maxStarStep(points) {
  return Math.max(2, Math.floor((starPoints(points) - 1) / 2));
}

export function clampStarStep(step, points) {
  const s = isFiniteNumber(step) ? Math.floor(step) : 2;
  const max = maxStarStep(points);
  if (s < 2) return 2;
  if (s > max) return max;
  return s;
}

export function normalizeStarParams(params) {
  if (!isRecord(params)) return;
  params.points = starPoints(params.points);
  params.step = clampStarStep(params.step, params.points);
}
