import { EllipseCurve, Group, Mesh, PlaneGeometry, RingGeometry } from 'three';
import { asNumber, asOptions, checkLoopBound, orDefault } from './args.js';
import { createDashedLine, createGlowMaterial } from './materials.js';

const TWO_PI = Math.PI * 2;

// An arc from a file may be Infinity (1e999) or any size; both would stall three.js, which brings
// a curve's sweep into one turn a turn at a time. Non-finite counts as absent.
function arcValue(value, fallback) {
  const v = asNumber(value, fallback);
  return typeof v === 'number' && !Number.isFinite(v) ? fallback : v;
}

// Whole turns dropped, so the curve's own reduction takes one step at most; a non-zero whole
// number of turns stays one full turn, as the curve would have drawn it. Only the dashed form's
// EllipseCurve needs it: RingGeometry draws any finite arc as given.
function withinOneTurn(angle) {
  if (typeof angle !== 'number' || Math.abs(angle) <= TWO_PI) return angle;
  const rest = angle % TWO_PI;
  return Math.abs(rest) < Number.EPSILON ? TWO_PI : rest;
}

export function createRingBand(innerRadius, outerRadius, color, opacity, arcStart, arcAngle, dashed, dashSize, gapSize) {
  // RingGeometry's own defaults, also for the dashed form so it never gets a NaN radius.
  const inner = asNumber(innerRadius, 0.5);
  const outer = asNumber(outerRadius, 1);
  const alpha = orDefault(opacity, 0.5);
  const start = arcValue(arcStart, 0);
  const angle = arcValue(arcAngle, TWO_PI);
  if (dashed === true) {
    const from = withinOneTurn(start);
    const sweep = withinOneTurn(angle);
    const middle = (inner + outer) / 2;
    const curve = new EllipseCurve(0, 0, middle, middle, from, from + sweep, false, 0);
    return createDashedLine(curve.getPoints(128), color, alpha, orDefault(dashSize, 0.1), orDefault(gapSize, 0.05));
  }
  const geometry = new RingGeometry(inner, outer, 64, 1, start, angle);
  return new Mesh(geometry, createGlowMaterial(color, alpha));
}

function ringOptions(options, withTicks) {
  const o = asOptions(options);
  const resolved = {
    lineWidth: asNumber(o.lineWidth, 0.015),
    gapWidth: asNumber(o.gapWidth, 0.04),
    arcStart: arcValue(o.arcStart, 0),
    arcAngle: arcValue(o.arcAngle, TWO_PI),
  };
  if (withTicks) resolved.tickCount = asNumber(o.tickCount, 36);
  return resolved;
}

export function createDoubleRing(radius, color, options) {
  const { lineWidth, gapWidth, arcStart, arcAngle } = ringOptions(options, false);
  const r = asNumber(radius);
  const h = gapWidth / 2;
  const group = new Group();
  group.add(createRingBand(r + h, r + h + lineWidth, color, 0.8, arcStart, arcAngle));
  group.add(createRingBand(r - h - lineWidth, r - h, color, 0.8, arcStart, arcAngle));
  return group;
}

export function createOrnateRing(radius, color, options) {
  const { lineWidth, gapWidth, tickCount, arcStart, arcAngle } = ringOptions(options, true);
  const r = asNumber(radius);
  const h = gapWidth / 2;
  const outerEdge = r + h + lineWidth;
  const innerEdge = r - h - lineWidth;
  const group = new Group();
  group.add(createRingBand(innerEdge, outerEdge, color, 0.3, arcStart, arcAngle));
  group.add(createRingBand(r + h, outerEdge, color, 0.8, arcStart, arcAngle));
  group.add(createRingBand(innerEdge, r - h, color, 0.8, arcStart, arcAngle));
  const n = checkLoopBound(Math.max(1, Math.floor(tickCount)), 'createOrnateRing', 'tickCount', tickCount);
  for (let k = 0; k < n; k++) {
    const a = arcStart + (k / n) * arcAngle;
    const tick = new Mesh(new PlaneGeometry(0.02 * r, 0.08 * r), createGlowMaterial(color, 0.8));
    tick.position.set(Math.cos(a) * r, Math.sin(a) * r, 0);
    tick.rotation.z = a - Math.PI / 2;
    group.add(tick);
  }
  return group;
}

export function createSegmentedRing(radius, color, options) {
  const o = asOptions(options);
  const r = asNumber(radius);
  const segments = asNumber(o.segments, 8);
  const arcFraction = asNumber(o.arcFraction, 0.7);
  const lineWidth = asNumber(o.lineWidth, 0.02);
  const arcStart = arcValue(o.arcStart, 0);
  const n = checkLoopBound(Math.max(1, Math.floor(segments)), 'createSegmentedRing', 'segments', o.segments);
  const f = Math.min(0.99, Math.max(0.05, arcFraction));
  const slot = TWO_PI / n;
  const inner = Math.max(0.01, r - lineWidth / 2);
  const outer = r + lineWidth / 2;
  const group = new Group();
  for (let k = 0; k < n; k++) {
    group.add(createRingBand(inner, outer, color, 0.85, arcStart + k * slot, slot * f));
  }
  return group;
}
