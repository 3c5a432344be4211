import test from 'node:test';
import assert from 'node:assert/strict';
import {
  createDoubleRing,
  createOrnateRing,
  createRingBand,
  createSegmentedRing,
} from '../../web/generators/index.js';
import {
  TWO_PI,
  angleOf,
  assertDashed,
  assertGlowMaterial,
  color,
  near,
  nearPoint,
  points,
  radiusRange,
} from './support.js';

function assertSolidBand(mesh, { inner, outer, start, length, opacity }) {
  assert.equal(mesh.type, 'Mesh');
  assert.equal(mesh.geometry.type, 'RingGeometry');
  assertGlowMaterial(mesh);
  const p = mesh.geometry.parameters;
  assert.equal(p.thetaSegments, 64);
  assert.equal(p.phiSegments, 1);
  near(p.thetaStart, start);
  near(p.thetaLength, length);
  const [min, max] = radiusRange(points(mesh));
  near(min, inner);
  near(max, outer);
  near(mesh.material.opacity, opacity);
}

const solidBands = [
  { name: 'full band at default opacity', args: [0.6, 0.8], inner: 0.6, outer: 0.8, start: 0, length: TWO_PI, opacity: 0.5 },
  { name: 'arc with its own opacity', args: [0.2, 1.4, 0.3, 1, Math.PI], inner: 0.2, outer: 1.4, start: 1, length: Math.PI, opacity: 0.3 },
  { name: 'missing radii take 0.5 and 1', args: [undefined, undefined], inner: 0.5, outer: 1, start: 0, length: TWO_PI, opacity: 0.5 },
  { name: 'null radii and arc count as absent', args: [null, null, null, null, null, null], inner: 0.5, outer: 1, start: 0, length: TWO_PI, opacity: 0.5 },
];

for (const { name, args, ...expected } of solidBands) {
  test(`solid ring band: ${name}`, () => {
    const [inner, outer, ...rest] = args;
    const band = createRingBand(inner, outer, color(), ...rest);
    assertSolidBand(band, expected);
    assert.equal(band.geometry.attributes.position.count, 65 * 2);
  });
}

const dashedBands = [
  { name: 'full circle on the middle radius', arc: [0, TWO_PI], sizes: [0.1, 0.05], from: 0, to: TWO_PI },
  { name: 'half circle from its arc start', arc: [0.5, Math.PI], sizes: [0.2, 0.3], from: 0.5, to: 0.5 + Math.PI },
  { name: 'null sizes take 0.1 and 0.05', arc: [0, TWO_PI], sizes: [null, null], from: 0, to: TWO_PI },
];

for (const { name, arc, sizes, from, to } of dashedBands) {
  test(`dashed ring band: ${name}`, () => {
    const line = createRingBand(0.6, 0.8, color(), 0.4, ...arc, true, ...sizes);
    assertDashed(line, 0.4, sizes[0] ?? 0.1, sizes[1] ?? 0.05);
    const pts = points(line);
    assert.equal(pts.length, 129);
    const [min, max] = radiusRange(pts);
    near(min, 0.7);
    near(max, 0.7);
    pts.forEach(([, , z]) => assert.equal(z, 0));
    nearPoint(pts[0], [0.7 * Math.cos(from), 0.7 * Math.sin(from), 0]);
    nearPoint(pts[128], [0.7 * Math.cos(to), 0.7 * Math.sin(to), 0]);
    // Counter-clockwise: the second point is a small positive turn past the first.
    near(angleOf(pts[1]) - angleOf(pts[0]), (to - from) / 128);
  });
}

test('a ring band is dashed only when its dashed flag is exactly true', () => {
  for (const flag of [false, null, undefined, 1, 'true']) {
    assert.equal(createRingBand(0.6, 0.8, color(), 0.4, 0, TWO_PI, flag).type, 'Mesh', String(flag));
  }
  assert.equal(createRingBand(0.6, 0.8, color(), 0.4, 0, TWO_PI, true).type, 'Line');
});

test('a dashed ring band with missing radii lies on the middle of the default band', () => {
  const [min, max] = radiusRange(points(createRingBand(undefined, null, color(), 0.4, 0, TWO_PI, true)));
  near(min, 0.75);
  near(max, 0.75);
});

const doubleRings = [
  { name: 'defaults', options: undefined, lineWidth: 0.015, gapWidth: 0.04, start: 0, length: TWO_PI },
  { name: 'given widths and arc', options: { lineWidth: 0.05, gapWidth: 0.1, arcStart: 1, arcAngle: 2 }, lineWidth: 0.05, gapWidth: 0.1, start: 1, length: 2 },
  { name: 'null options record', options: null, lineWidth: 0.015, gapWidth: 0.04, start: 0, length: TWO_PI },
  { name: 'options that are not a record', options: [0.5], lineWidth: 0.015, gapWidth: 0.04, start: 0, length: TWO_PI },
  { name: 'null fields', options: { lineWidth: null, gapWidth: null, arcStart: null, arcAngle: null }, lineWidth: 0.015, gapWidth: 0.04, start: 0, length: TWO_PI },
];

for (const { name, options, lineWidth, gapWidth, start, length } of doubleRings) {
  test(`double ring: ${name}`, () => {
    const r = 1;
    const h = gapWidth / 2;
    const ring = createDoubleRing(r, color(), options);
    assert.equal(ring.type, 'Group');
    assert.equal(ring.children.length, 2);
    assertSolidBand(ring.children[0], { inner: r + h, outer: r + h + lineWidth, start, length, opacity: 0.8 });
    assertSolidBand(ring.children[1], { inner: r - h - lineWidth, outer: r - h, start, length, opacity: 0.8 });
  });
}

test('ornate ring holds a faint fill, two lines and its ticks in that order', () => {
  const r = 1;
  const ring = createOrnateRing(r, color(), { lineWidth: 0.02, gapWidth: 0.06, arcStart: 0.5, arcAngle: Math.PI });
  const [fill, outerLine, innerLine, ...ticks] = ring.children;
  assertSolidBand(fill, { inner: 0.95, outer: 1.05, start: 0.5, length: Math.PI, opacity: 0.3 });
  assertSolidBand(outerLine, { inner: 1.03, outer: 1.05, start: 0.5, length: Math.PI, opacity: 0.8 });
  assertSolidBand(innerLine, { inner: 0.95, outer: 0.97, start: 0.5, length: Math.PI, opacity: 0.8 });
  assert.equal(ticks.length, 36);
  ticks.forEach((tick, k) => {
    const a = 0.5 + (k / 36) * Math.PI;
    assert.equal(tick.geometry.type, 'PlaneGeometry');
    assertGlowMaterial(tick);
    near(tick.material.opacity, 0.8);
    nearPoint(tick.position.toArray(), [Math.cos(a), Math.sin(a), 0]);
    near(tick.rotation.z, a - Math.PI / 2);
  });
  const end = [Math.cos(0.5 + Math.PI), Math.sin(0.5 + Math.PI)];
  assert.ok(ticks.every(({ position }) => Math.hypot(position.x - end[0], position.y - end[1]) > 0.01), 'no tick at the arc end');
});

const tickCounts = [
  { tickCount: 0, ticks: 1 },
  { tickCount: 0.5, ticks: 1 },
  { tickCount: 7.9, ticks: 7 },
  { tickCount: null, ticks: 36 },
  { tickCount: 120, ticks: 120 },
];

for (const { tickCount, ticks } of tickCounts) {
  test(`ornate ring with tickCount ${tickCount} has ${ticks} ticks`, () => {
    const ring = createOrnateRing(0.8, color(), { tickCount, arcStart: 0.3 });
    assert.equal(ring.children.length, 3 + ticks);
    nearPoint(ring.children[3].position.toArray(), [0.8 * Math.cos(0.3), 0.8 * Math.sin(0.3), 0]);
  });
}

test('ornate ticks scale with the radius', () => {
  for (const r of [0.5, 2]) {
    const tick = createOrnateRing(r, color()).children[3];
    near(tick.geometry.parameters.width, 0.02 * r);
    near(tick.geometry.parameters.height, 0.08 * r);
  }
});

const segmentedRings = [
  { name: 'defaults', radius: 0.8, options: {}, n: 8, fraction: 0.7, inner: 0.79, outer: 0.81, start: 0 },
  { name: 'fraction above the range', radius: 1, options: { segments: 4, arcFraction: 1.5, arcStart: 1 }, n: 4, fraction: 0.99, inner: 0.99, outer: 1.01, start: 1 },
  { name: 'fraction below the range', radius: 1, options: { segments: 3.7, arcFraction: 0 }, n: 3, fraction: 0.05, inner: 0.99, outer: 1.01, start: 0 },
  { name: 'line wider than the ring', radius: 0.1, options: { lineWidth: 0.5 }, n: 8, fraction: 0.7, inner: 0.01, outer: 0.35, start: 0 },
  { name: 'zero segments', radius: 1, options: { segments: 0 }, n: 1, fraction: 0.7, inner: 0.99, outer: 1.01, start: 0 },
  { name: 'null options record', radius: 0.8, options: null, n: 8, fraction: 0.7, inner: 0.79, outer: 0.81, start: 0 },
];

for (const { name, radius, options, n, fraction, inner, outer, start } of segmentedRings) {
  test(`segmented ring: ${name}`, () => {
    const ring = createSegmentedRing(radius, color(), options);
    assert.equal(ring.children.length, n);
    const slot = TWO_PI / n;
    ring.children.forEach((band, k) => {
      assertSolidBand(band, { inner, outer, start: start + k * slot, length: slot * fraction, opacity: 0.85 });
    });
  });
}

// JSON reads 1e999 as Infinity; three.js's EllipseCurve would bring such a sweep into one
// turn a turn at a time and never return.
const nonFinite = [
  ['Infinity', JSON.parse('1e999')],
  ['minus Infinity', -Infinity],
  ['NaN', NaN],
];

for (const [what, value] of nonFinite) {
  test(`a dashed ring band whose arc start or angle is ${what} draws as if it were absent`, () => {
    const absent = points(createRingBand(0.6, 0.8, color(), 0.4, undefined, undefined, true));
    assert.deepEqual(points(createRingBand(0.6, 0.8, color(), 0.4, value, Math.PI, true)), points(createRingBand(0.6, 0.8, color(), 0.4, 0, Math.PI, true)));
    assert.deepEqual(points(createRingBand(0.6, 0.8, color(), 0.4, 0.5, value, true)), points(createRingBand(0.6, 0.8, color(), 0.4, 0.5, TWO_PI, true)));
    assert.deepEqual(points(createRingBand(0.6, 0.8, color(), 0.4, value, value, true)), absent);
  });

  test(`solid, double, ornate and segmented rings take their default arc for ${what}`, () => {
    assertSolidBand(createRingBand(0.6, 0.8, color(), 0.4, value, value), { inner: 0.6, outer: 0.8, start: 0, length: TWO_PI, opacity: 0.4 });
    const double = createDoubleRing(1, color(), { arcStart: value, arcAngle: value });
    for (const band of double.children) near(band.geometry.parameters.thetaLength, TWO_PI);
    const ornate = createOrnateRing(1, color(), { tickCount: 4, arcStart: value, arcAngle: value });
    const ticks = ornate.children.slice(3).map((tick) => tick.position.toArray());
    ticks.forEach((position, k) => nearPoint(position, [Math.cos((k / 4) * TWO_PI), Math.sin((k / 4) * TWO_PI), 0]));
    const segmented = createSegmentedRing(1, color(), { segments: 4, arcStart: value });
    near(segmented.children[0].geometry.parameters.thetaStart, 0);
  });
}

const beyondOneTurn = [
  ['1e12', 1e12],
  ['-1e15', -1e15],
  ['five half turns', 5 * Math.PI],
  ['three whole turns', 3 * TWO_PI],
];

for (const [what, angle] of beyondOneTurn) {
  test(`a dashed ring band with an arc angle of ${what} draws its remainder within one turn`, () => {
    const pts = points(createRingBand(0.6, 0.8, color(), 0.4, 0.25, angle, true));
    assert.equal(pts.length, 129);
    const [min, max] = radiusRange(pts);
    near(min, 0.7);
    near(max, 0.7);
    const sweep = ((angle % TWO_PI) + TWO_PI) % TWO_PI || TWO_PI;
    nearPoint(pts[0], [0.7 * Math.cos(0.25), 0.7 * Math.sin(0.25), 0]);
    nearPoint(pts[128], [0.7 * Math.cos(0.25 + sweep), 0.7 * Math.sin(0.25 + sweep), 0], 1e-4);
  });
}

test('an arc start many turns out draws where its remainder lies', () => {
  const far = points(createRingBand(0.6, 0.8, color(), 0.4, 1e15, Math.PI, true));
  const [min, max] = radiusRange(far);
  near(min, 0.7);
  near(max, 0.7);
  // The sweep survives: the ends are half a turn apart, not one point.
  near(Math.hypot(far[0][0] - far[128][0], far[0][1] - far[128][1]), 1.4, 1e-4);
});

// Only the dashed form's curve folds a sweep into one turn; RingGeometry draws any finite arc
// as given, so a solid band beyond a turn is a whole ring and the ornate ring's ticks agree.
const solidBeyondOneTurn = [
  ['an angle of 7', 0, 7],
  ['an angle of -1e15', 0, -1e15],
  ['a start of 1e12', 1e12, Math.PI],
  ['five half turns from 0.25', 0.25, 5 * Math.PI],
];

for (const [what, start, angle] of solidBeyondOneTurn) {
  test(`solid, double and ornate rings with ${what} reach RingGeometry as given`, () => {
    assertSolidBand(createRingBand(0.6, 0.8, color(), 0.4, start, angle), { inner: 0.6, outer: 0.8, start, length: angle, opacity: 0.4 });
    for (const band of createDoubleRing(1, color(), { arcStart: start, arcAngle: angle }).children) {
      assert.equal(band.geometry.parameters.thetaStart, start);
      assert.equal(band.geometry.parameters.thetaLength, angle);
    }
    const ornate = createOrnateRing(1, color(), { tickCount: 4, arcStart: start, arcAngle: angle });
    for (const band of ornate.children.slice(0, 3)) assert.equal(band.geometry.parameters.thetaLength, angle);
    ornate.children.slice(3).forEach((tick, k) => {
      const a = start + (k / 4) * angle;
      nearPoint(tick.position.toArray(), [Math.cos(a), Math.sin(a), 0]);
    });
  });
}

test('a segmented ring with an arc start many turns out starts its arcs there', () => {
  const segmented = createSegmentedRing(1, color(), { segments: 4, arcStart: 1e12 });
  segmented.children.forEach((band, k) => assert.equal(band.geometry.parameters.thetaStart, 1e12 + (k * TWO_PI) / 4));
});
