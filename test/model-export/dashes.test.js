import test from 'node:test';
import assert from 'node:assert/strict';
import { BufferGeometry, EllipseCurve, Line, LineDashedMaterial, LineSegments, Vector3 } from 'three';
import { bakeDashedGeometry } from '../../web/model-export/dashes.js';
import { createSpirograph } from '../../web/generators/index.js';
import { MaterialModifier } from '../../web/model-export/material-modifier.js';

const EPS = 1e-6;

function dashed(points, dashSize = 0.1, gapSize = 0.05, Kind = Line) {
  return new Kind(new BufferGeometry().setFromPoints(points), new LineDashedMaterial({ dashSize, gapSize }));
}

const v = (x, y, z = 0) => new Vector3(x, y, z);

// The baked dashes as [[x0, y0, z0], [x1, y1, z1]] pairs.
function segmentsOf(geometry) {
  const p = geometry.getAttribute('position');
  const out = [];
  for (let i = 0; i < p.count; i += 2) {
    out.push([
      [p.getX(i), p.getY(i), p.getZ(i)],
      [p.getX(i + 1), p.getY(i + 1), p.getZ(i + 1)],
    ]);
  }
  return out;
}

function assertSegments(actual, expected) {
  assert.equal(actual.length, expected.length, `${actual.length} dashes, expected ${expected.length}`);
  actual.forEach((segment, i) =>
    segment.forEach((point, j) =>
      point.forEach((value, k) =>
        assert.ok(Math.abs(value - expected[i][j][k]) < EPS, `dash ${i} point ${j}[${k}]: ${value} vs ${expected[i][j][k]}`),
      ),
    ),
  );
}

// Straight line along X from 0 to `length`: dashes as [from, to] on X.
function straight(length, dash, gap) {
  return segmentsOf(bakeDashedGeometry(dashed([v(0, 0), v(length, 0)], dash, gap))).map(([a, b]) => [a[0], b[0]]);
}

test('dashes along a straight line: a dash first, then a gap, and the last dash cut at the end', () => {
  const cases = [
    { length: 1, dash: 0.1, gap: 0.05, starts: [0, 0.15, 0.3, 0.45, 0.6, 0.75, 0.9], lastEnd: 1 },
    { length: 0.95, dash: 0.1, gap: 0.05, starts: [0, 0.15, 0.3, 0.45, 0.6, 0.75, 0.9], lastEnd: 0.95 },
    { length: 1, dash: 0.3, gap: 0.2, starts: [0, 0.5], lastEnd: 0.8 },
    { length: 0.05, dash: 0.1, gap: 0.05, starts: [0], lastEnd: 0.05 },
    { length: 1, dash: 0, gap: 0, starts: [0, 0.15, 0.3, 0.45, 0.6, 0.75, 0.9], lastEnd: 1 },
    { length: 1, dash: -1, gap: 0.4, starts: [0, 0.5], lastEnd: 0.6 },
  ];
  for (const { length, dash, gap, starts, lastEnd } of cases) {
    const name = `length ${length}, dash ${dash}, gap ${gap}`;
    const dashes = straight(length, dash, gap);
    assert.deepEqual(
      dashes.map(([a]) => Math.round(a * 1e6) / 1e6),
      starts,
      name,
    );
    const size = dash > 0 ? dash : 0.1;
    dashes.slice(0, -1).forEach(([a, b]) => assert.ok(Math.abs(b - a - size) < EPS, name));
    assert.ok(Math.abs(dashes.at(-1)[1] - lastEnd) < EPS, name);
  }
});

test('a dash over a corner becomes two segments, and a gap carries across into the next segment', () => {
  // 0.12 along X, then 0.2 along Y: the first segment holds the dash [0, 0.1] and 0.02 of gap,
  // the second starts with the remaining 0.03 of gap.
  const geometry = bakeDashedGeometry(dashed([v(0, 0), v(0.12, 0), v(0.12, 0.2)]));
  assertSegments(segmentsOf(geometry), [
    [[0, 0, 0], [0.1, 0, 0]],
    [[0.12, 0.03, 0], [0.12, 0.13, 0]],
    [[0.12, 0.18, 0], [0.12, 0.2, 0]],
  ]);
  // A corner inside a dash: 0.06 along X then along Y, the first dash split in two.
  const split = bakeDashedGeometry(dashed([v(0, 0), v(0.06, 0), v(0.06, 0.2)]));
  assertSegments(segmentsOf(split).slice(0, 2), [
    [[0, 0, 0], [0.06, 0, 0]],
    [[0.06, 0, 0], [0.06, 0.04, 0]],
  ]);
});

test('a dashed circle of radius 1 keeps the pattern measured along the line', () => {
  const points = new EllipseCurve(0, 0, 1, 1, 0, 2 * Math.PI).getPoints(128).map((p) => v(p.x, p.y));
  const line = dashed(points);
  const pieces = segmentsOf(bakeDashedGeometry(line));
  // Measure every piece's start and end along the polyline.
  const along = [0];
  for (let i = 1; i < points.length; i += 1) along.push(along[i - 1] + points[i].distanceTo(points[i - 1]));
  const distanceOf = ([x, y]) => {
    let best = Infinity;
    let at = 0;
    for (let i = 1; i < points.length; i += 1) {
      const a = points[i - 1];
      const b = points[i];
      const ab = b.clone().sub(a);
      const s = Math.min(1, Math.max(0, v(x, y).sub(a).dot(ab) / ab.lengthSq()));
      const d = a.clone().addScaledVector(ab, s).distanceTo(v(x, y));
      if (d < best) {
        best = d;
        at = along[i - 1] + s * ab.length();
      }
    }
    return at;
  };
  // Join the pieces that continue each other across a corner into whole dashes.
  const dashes = [];
  for (const [a, b] of pieces) {
    const start = distanceOf(a);
    const end = start + Math.hypot(b[0] - a[0], b[1] - a[1]);
    const last = dashes.at(-1);
    if (last && Math.abs(last[1] - start) < 1e-6) last[1] = end;
    else dashes.push([start, end]);
  }
  const total = along.at(-1);
  assert.equal(dashes.length, Math.ceil(total / 0.15));
  assert.ok(pieces.length > dashes.length, 'some dashes span a corner');
  assert.ok(Math.abs(dashes[0][0]) < 1e-6, 'the first dash starts at the first point');
  dashes.forEach(([start, end], i) => {
    assert.ok(Math.abs(start - i * 0.15) < 1e-5, `dash ${i} starts at ${start}`);
    assert.ok(Math.abs(end - Math.min(total, start + 0.1)) < 1e-5, `dash ${i} ends at ${end}`);
  });
  // Within line distances the drawn dashes and three.js's own pattern agree.
  line.computeLineDistances();
  assert.ok(Math.abs(line.geometry.getAttribute('lineDistance').getX(points.length - 1) - total) < 1e-5);
});

// Positions are stored as 32-bit floats: these tests use sizes that are exact in binary.
test('the points keep their own Z and the length counts it', () => {
  const geometry = bakeDashedGeometry(dashed([v(0, 0, 0), v(0, 0, 0.375)], 0.125, 0.0625));
  assertSegments(segmentsOf(geometry), [
    [[0, 0, 0], [0, 0, 0.125]],
    [[0, 0, 0.1875], [0, 0, 0.3125]],
  ]);
});

test('repeated points add nothing and do not break the pattern', () => {
  const geometry = bakeDashedGeometry(dashed([v(0, 0), v(0.0625, 0), v(0.0625, 0), v(0.375, 0)], 0.125, 0.0625));
  assertSegments(segmentsOf(geometry), [
    [[0, 0, 0], [0.0625, 0, 0]],
    [[0.0625, 0, 0], [0.125, 0, 0]],
    [[0.1875, 0, 0], [0.3125, 0, 0]],
  ]);
});

test('a line-segment list measures each pair from its start and never dashes the joins', () => {
  const geometry = bakeDashedGeometry(dashed([v(0, 0), v(0.12, 0), v(0, 1), v(0.12, 1)], 0.1, 0.05, LineSegments));
  assertSegments(segmentsOf(geometry), [
    [[0, 0, 0], [0.1, 0, 0]],
    [[0, 1, 0], [0.1, 1, 0]],
  ]);
});

test('nothing is baked without a material, without points or without a dash', () => {
  const noMaterial = dashed([v(0, 0), v(1, 0)]);
  noMaterial.material = null;
  const cases = [
    ['no material', noMaterial],
    ['empty material list', Object.assign(dashed([v(0, 0), v(1, 0)]), { material: [] })],
    ['no position attribute', new Line(new BufferGeometry(), new LineDashedMaterial())],
    ['one point', dashed([v(0, 0)])],
    ['all points equal', dashed([v(1, 1), v(1, 1), v(1, 1)])],
  ];
  for (const [name, line] of cases) assert.equal(bakeDashedGeometry(line), null, name);
});

test('the modifier bakes through its own method', () => {
  const geometry = new MaterialModifier()._bakeDashedGeometry(dashed([v(0, 0), v(1, 0)]));
  assert.equal(geometry.getAttribute('position').count, 14);
});

test('a long line with awkward sizes finishes and every dash has its size', () => {
  const dashes = straight(100, 0.1, 0.2);
  assert.equal(dashes.length, Math.ceil(100 / 0.3));
  dashes.slice(0, -1).forEach(([a, b]) => assert.ok(Math.abs(b - a - 0.1) < 1e-4));
});

test('a dash sliver far shorter than the dash size is dropped, at a corner or at the end', () => {
  const cases = [
    { name: 'the line ends just after a dash starts', points: [v(0, 0), v(0.9 + 1e-8, 0)], count: 6 },
    { name: 'a corner just after a dash starts', points: [v(0, 0), v(0.15 + 1e-8, 0), v(0.15 + 1e-8, 0.2)], count: 3 },
    { name: 'a corner just before a dash ends', points: [v(0, 0), v(0.1 - 1e-8, 0), v(0.1 - 1e-8, 0.2)], count: 2 },
  ];
  for (const { name, points, count } of cases) {
    const dashes = segmentsOf(bakeDashedGeometry(dashed(points, 0.1, 0.05)));
    const lengths = dashes.map(([a, b]) => Math.hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]));
    assert.ok(Math.min(...lengths) > 1e-5, `${name}: ${Math.min(...lengths)}`);
    assert.equal(dashes.length, count, name);
  }
});

// A dash size from a file can be any tiny number: the walk would take one step per dash.
test('dashes too many to bake in a few seconds are not baked, so the line stays whole', () => {
  const circle = new EllipseCurve(0, 0, 1, 1, 0, Math.PI * 2).getPoints(128).map((p) => v(p.x, p.y));
  for (const size of [1e-12, 1e-300, Number.MIN_VALUE]) {
    assert.equal(bakeDashedGeometry(dashed(circle, size, size)), null, String(size));
  }
  assert.equal(segmentsOf(bakeDashedGeometry(dashed([v(0, 0), v(1, 0)], 0.00001, 0.00001))).length, 50000);
});

// The longest curve the sliders draw: a spirograph with R 2.5, r 0.05, d 1.5 at 720 points a turn,
// 22,922 long. Dashed at the default sizes it has 152,811 dashes, at the finest the sliders set
// (0.01 on, 0.01 off) 1,146,083; corners split some of them into two segments.
test('the longest dashed curve the sliders make is baked as dashes, at the default and the finest sizes', () => {
  for (const [dash, gap, least] of [[0.1, 0.05, 152811], [0.01, 0.01, 1146083]]) {
    const line = createSpirograph(2.5, 0.05, 1.5, 0xffffff, 720, true, dash, gap);
    const baked = bakeDashedGeometry(line);
    assert.ok(baked, `dash ${dash}, gap ${gap}`);
    const segments = baked.getAttribute('position').count / 2;
    assert.ok(segments >= least && segments < least * 1.2, `${segments} segments for dash ${dash}, gap ${gap}`);
  }
});
