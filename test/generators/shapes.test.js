import test from 'node:test';
import assert from 'node:assert/strict';
import {
  createFlower,
  createHexagram,
  createPolygonOutline,
  createPolygonShape,
  createSpirograph,
  createStarPolygon,
  resolveDashOptions,
} from '../../web/generators/index.js';
import { writeSpirographPoints } from '../../web/generators/shapes.js';
import {
  TWO_PI,
  assertDashed,
  assertGlowMaterial,
  assertSolidLine,
  color,
  near,
  nearPoint,
  points,
  radiusRange,
} from './support.js';

const onCircle = (r, a) => [r * Math.cos(a), r * Math.sin(a), 0];

const dashOptions = [
  { args: [true], expected: { dashSize: 0.1, gapSize: 0.05 } },
  { args: [true, null, null], expected: { dashSize: 0.1, gapSize: 0.05 } },
  { args: [true, 0.3, 0.2], expected: { dashSize: 0.3, gapSize: 0.2 } },
  { args: [false, 0.3, 0.2], expected: {} },
  { args: [undefined, 0.3, 0.2], expected: {} },
  { args: ['yes', 0.3, 0.2], expected: {} },
];

for (const { args, expected } of dashOptions) {
  test(`dash options of ${JSON.stringify(args)}`, () => {
    assert.deepEqual(resolveDashOptions(...args), expected);
  });
}

const outlines = [
  { name: 'hexagon', sides: 6, rotation: 0, count: 7, closes: true },
  { name: 'turned triangle', sides: 3, rotation: 0.4, count: 4, closes: true },
  { name: 'side count not whole', sides: 6.5, rotation: 0, count: 7, closes: false },
  { name: 'circle of 64 sides', sides: 64, rotation: null, count: 65, closes: true },
];

for (const { name, sides, rotation, count, closes } of outlines) {
  test(`polygon outline: ${name}`, () => {
    const line = createPolygonOutline(0.6, sides, color(), rotation);
    assertSolidLine(line, 0.8);
    const pts = points(line);
    assert.equal(pts.length, count);
    pts.forEach((p, k) => nearPoint(p, onCircle(0.6, (rotation ?? 0) + (k / sides) * TWO_PI)));
    const gap = Math.hypot(pts[0][0] - pts.at(-1)[0], pts[0][1] - pts.at(-1)[1]);
    assert.equal(gap < 1e-6, closes);
  });
}

const outlineDashes = [
  { name: 'both sizes', options: { dashSize: 0.2, gapSize: 0.1 }, dashed: true },
  { name: 'only a dash size', options: { dashSize: 0.2 }, dashed: false },
  { name: 'no options', options: undefined, dashed: false },
  { name: 'options that are not a record', options: 'dashed', dashed: false },
];

for (const { name, options, dashed } of outlineDashes) {
  test(`polygon outline dashes with ${name}: ${dashed}`, () => {
    const line = createPolygonOutline(1, 5, color(), 0, options);
    if (dashed) assertDashed(line, 0.8, options.dashSize, options.gapSize);
    else assertSolidLine(line, 0.8);
  });
}

test('polygon without fill is one outline; with fill a group of outline and fill', () => {
  const bare = createPolygonShape(0.6, 6, color(), 0, false, undefined, undefined, 0);
  assertSolidLine(bare, 0.8);
  assert.equal(points(bare).length, 7);

  const filled = createPolygonShape(0.6, 6, color(), 0.2, false, undefined, undefined, 0.3);
  assert.equal(filled.type, 'Group');
  const [outline, fill] = filled.children;
  assertSolidLine(outline, 0.8);
  assert.equal(fill.type, 'Mesh');
  assert.equal(fill.geometry.type, 'ShapeGeometry');
  assertGlowMaterial(fill);
  near(fill.material.opacity, 0.3);
  const corners = fill.geometry.parameters.shapes.getPoints();
  assert.equal(corners.length, 7);
  corners.slice(0, 6).forEach((p, k) => nearPoint([p.x, p.y, 0], onCircle(0.6, 0.2 + (k / 6) * TWO_PI)));
});

test('a polygon with 6.5 sides has an open outline of 7 points and a fill of 6 corners', () => {
  const [outline, fill] = createPolygonShape(1, 6.5, color(), 0, false, undefined, undefined, 0.5).children;
  assert.equal(points(outline).length, 7);
  const corners = fill.geometry.parameters.shapes.getPoints();
  assert.equal(corners.length - 1, 6);
});

const polygonDashes = [
  { name: 'dashed with absent sizes', args: [true, undefined, undefined], dash: [0.1, 0.05] },
  { name: 'dashed with given sizes', args: [true, 0.3, 0.2], dash: [0.3, 0.2] },
  { name: 'dashed flag that is not true', args: [1, 0.3, 0.2], dash: null },
  { name: 'dashed flag null', args: [null, 0.3, 0.2], dash: null },
];

for (const { name, args, dash } of polygonDashes) {
  test(`polygon shape ${name}`, () => {
    const line = createPolygonShape(1, 6, color(), 0, ...args);
    if (dash) assertDashed(line, 0.8, ...dash);
    else assertSolidLine(line, 0.8);
  });
}

const hexagrams = [
  { vertices: undefined, m: 3 },
  { vertices: null, m: 3 },
  { vertices: 4, m: 4 },
  { vertices: 2, m: 3 },
  { vertices: 7.8, m: 7 },
];

for (const { vertices, m } of hexagrams) {
  test(`hexagram with vertex count ${vertices} is two ${m}-gons turned by pi/${m}`, () => {
    const star = createHexagram(1, color(), vertices);
    assert.equal(star.children.length, 2);
    star.children.forEach((outline, i) => {
      assertSolidLine(outline, 0.8);
      const pts = points(outline);
      assert.equal(pts.length, m + 1);
      nearPoint(pts[0], onCircle(1, i === 0 ? 0 : Math.PI / m));
    });
  });
}

test('dashed hexagram dashes both outlines with separate materials', () => {
  const [a, b] = createHexagram(1, color(), 3, true).children;
  assertDashed(a, 0.8, 0.1, 0.05);
  assertDashed(b, 0.8, 0.1, 0.05);
  assert.notEqual(a.material, b.material);
});

// Point k of a star sits at ((k * step) mod p) / p of a turn past the top.
function assertStar(line, p, step) {
  const pts = points(line);
  assert.equal(pts.length, p + 1);
  pts.forEach((pt, k) => nearPoint(pt, onCircle(1, (((k * step) % p) / p) * TWO_PI + Math.PI / 2)));
}

const stars = [
  { name: 'defaults', points: undefined, step: undefined, p: 5, s: 2 },
  { name: 'four points become five', points: 4, step: 2, p: 5, s: 2 },
  { name: 'step above the largest is lowered', points: 9, step: 7, p: 9, s: 4 },
  { name: 'step that is not a number becomes 2', points: 7, step: 'x', p: 7, s: 2 },
  { name: 'step below 2 becomes 2', points: 7, step: 1, p: 7, s: 2 },
  { name: 'fractional step rounds down', points: 11, step: 3.9, p: 11, s: 3 },
  { name: 'six points with step 2 trace a triangle twice', points: 6, step: 2, p: 6, s: 2 },
];

for (const { name, points: count, step, p, s } of stars) {
  test(`star polygon: ${name}`, () => {
    const line = createStarPolygon(1, color(), count, step);
    assertSolidLine(line, 1);
    assertStar(line, p, s);
  });
}

test('a six-point star with step 2 visits only three corners', () => {
  const pts = points(createStarPolygon(1, color(), 6, 2));
  const distinct = new Set(pts.map(([x, y]) => `${x.toFixed(4)},${y.toFixed(4)}`));
  assert.equal(distinct.size, 3);
});

const curveDashes = [
  { name: 'absent sizes are drawn solid', sizes: [], dash: null },
  { name: 'null sizes dash 0.1 on, 0.05 off', sizes: [null, null], dash: [0.1, 0.05] },
  { name: 'given sizes', sizes: [0.2, 0.3], dash: [0.2, 0.3] },
  { name: 'one size absent is solid', sizes: [0.2], dash: null },
];

for (const { name, sizes, dash } of curveDashes) {
  test(`dashed star: ${name}`, () => {
    const line = createStarPolygon(1, color(), 5, 2, true, ...sizes);
    if (dash) assertDashed(line, 1, ...dash);
    else assertSolidLine(line, 1);
  });
  test(`dashed spirograph: ${name}`, () => {
    const line = createSpirograph(0.8, 0.2, 0.4, color(), 60, true, ...sizes);
    if (dash) assertDashed(line, 0.5, ...dash);
    else assertSolidLine(line, 0.5);
  });
}

const flowers = [
  { petals: undefined, count: 6 },
  { petals: null, count: 6 },
  { petals: 3, count: 3 },
  { petals: 4.5, count: 5 },
  { petals: 0, count: 0 },
];

for (const { petals, count } of flowers) {
  test(`flower with petal count ${petals} has ${count} petals through the centre`, () => {
    const r = 0.8;
    const flower = createFlower(r, color(), petals);
    assert.equal(flower.children.length, count);
    const n = petals ?? 6;
    flower.children.forEach((petal, k) => {
      const a = (k / n) * TWO_PI;
      assertSolidLine(petal, 0.8);
      assert.equal(points(petal).length, 33);
      const [min, max] = radiusRange(points(petal));
      near(min, 0.4, 1e-6);
      near(max, 0.4, 1e-6);
      nearPoint(petal.position.toArray(), onCircle(0.4, a));
    });
  });
}

test('dashed flower petals dash 0.1 on, 0.05 off without sizes', () => {
  for (const petal of createFlower(1, color(), 4, true).children) assertDashed(petal, 0.8, 0.1, 0.05);
});

const spirographs = [
  { resolution: undefined, perTurn: 360 },
  { resolution: null, perTurn: 360 },
  { resolution: 30, perTurn: 60 },
  { resolution: 100.7, perTurn: 100 },
  { resolution: 720, perTurn: 720 },
];

for (const { resolution, perTurn } of spirographs) {
  test(`spirograph with resolution ${resolution} has ${perTurn} points per turn over 50 turns`, () => {
    const [R, r, d] = [0.8, 0.2, 0.4];
    const line = createSpirograph(R, r, d, color(), resolution);
    assertSolidLine(line, 0.5);
    const pts = points(line);
    assert.equal(pts.length, 50 * perTurn + 1);
    for (const k of [0, 1, 7, perTurn * 13 + 5]) {
      const t = (k / perTurn) * TWO_PI;
      nearPoint(pts[k], [
        (R - r) * Math.cos(t) + d * Math.cos(((R - r) / r) * t),
        (R - r) * Math.sin(t) - d * Math.sin(((R - r) / r) * t),
        0,
      ]);
    }
    const [min, max] = radiusRange(pts);
    assert.ok(min >= R - r - d - 1e-6 && max <= R - r + d + 1e-6);
  });
}

// Largest difference between the built points and the direct formula, over every point.
function spirographDrift(R, r, d, n) {
  const last = 50 * n;
  const built = writeSpirographPoints(new Float64Array((last + 1) * 3), R, r, d, n, last);
  let worst = 0;
  for (let k = 0; k <= last; k++) {
    const t = (k / n) * TWO_PI;
    const x = (R - r) * Math.cos(t) + d * Math.cos(((R - r) / r) * t);
    const y = (R - r) * Math.sin(t) - d * Math.sin(((R - r) / r) * t);
    worst = Math.max(worst, Math.abs(built[k * 3] - x), Math.abs(built[k * 3 + 1] - y));
  }
  return worst;
}

test('spirograph points match the direct formula within 1e-12 for the editor default and the presets', () => {
  const curves = [[0.8, 0.2, 0.4], [1.05, 0.28, 0.5], [0.88, 0.22, 0.45], [0.5, 0.15, 0.28], [0.95, 0.25, 0.48]];
  for (const [R, r, d] of curves) {
    for (const n of [60, 360, 720]) {
      const drift = spirographDrift(R, r, d, n);
      assert.ok(drift < 1e-12, `R ${R}, r ${r}, d ${d}, ${n} per turn: ${drift}`);
    }
  }
});

// At the sliders' far ends the pen turns up to 49 times per turn, and the direct formula's own
// rounding of angles near 15,000 radians is about 3e-12; the built points stay as close as that.
test('spirograph points stay within the rounding of the direct formula at the sliders\' far ends', () => {
  for (const R of [0.1, 2.5]) {
    for (const r of [0.05, 1.5]) {
      for (const d of [0.05, 1.5]) {
        const drift = spirographDrift(R, r, d, 720);
        assert.ok(drift < 1e-11, `R ${R}, r ${r}, d ${d}: ${drift}`);
      }
    }
  }
});

test('the spirograph stores the points it computes', () => {
  const line = createSpirograph(0.8, 0.2, 0.4, color(), 60);
  const expected = writeSpirographPoints(new Float32Array(3001 * 3), 0.8, 0.2, 0.4, 60, 3000);
  assert.deepEqual(line.geometry.attributes.position.array, expected);
});

// A radius stored as text ("wide") makes every corner NaN: the fill covers nothing, and three.js's
// triangulation would take time growing with the square of the corners to find that out.
test('a filled polygon whose corners are not numbers has an empty fill', () => {
  for (const [radius, rotation] of [['wide', 0], [1, 'turned'], [Infinity, 0]]) {
    const [outline, fill] = createPolygonShape(radius, 20000, color(), rotation, false, undefined, undefined, 0.5).children;
    assert.equal(points(outline).length, 20001, String(radius));
    assert.equal(fill.geometry.type, 'ShapeGeometry');
    assert.equal(fill.geometry.getAttribute('position').count, 0, String(radius));
  }
  const [, numeric] = createPolygonShape('1', 6, color(), 0, false, undefined, undefined, 0.5).children;
  assert.equal(numeric.geometry.parameters.shapes.getPoints().length, 7, 'a numeric text still fills');
});

// Signed areas of the fill's triangles: all of one sign means none overlaps another.
function triangleAreas(geometry) {
  const position = geometry.getAttribute('position');
  const index = geometry.index.array;
  const areas = [];
  for (let i = 0; i < index.length; i += 3) {
    const [a, b, c] = [index[i], index[i + 1], index[i + 2]];
    const abx = position.getX(b) - position.getX(a);
    const aby = position.getY(b) - position.getY(a);
    const acx = position.getX(c) - position.getX(a);
    const acy = position.getY(c) - position.getY(a);
    areas.push((abx * acy - aby * acx) / 2);
  }
  return areas;
}

test('a filled polygon is filled by a fan from one corner that covers exactly the polygon, up to the loop limit', () => {
  for (const [sides, radius, rotation] of [[3, 1, 0], [6, 0.6, 0.2], [7.5, 2, -1], [128, 1, 0.5], [100000, 1, 0]]) {
    const [, fill] = createPolygonShape(radius, sides, color(), rotation, false, undefined, undefined, 0.5).children;
    const geometry = fill.geometry;
    const corners = Math.floor(sides);
    assert.equal(geometry.getAttribute('position').count, corners, `${sides} sides`);
    assert.equal(geometry.index.count, 3 * (corners - 2), `${sides} sides: one triangle less than two per corner`);
    const index = geometry.index.array;
    for (let i = 0; i < index.length; i += 3) {
      assert.deepEqual([index[i], index[i + 2] - index[i + 1]], [0, 1], `${sides} sides: triangle ${i / 3} of the fan`);
    }
    const areas = triangleAreas(geometry);
    const sign = Math.sign(areas.reduce((a, b) => (Math.abs(b) > Math.abs(a) ? b : a), 0));
    assert.ok(areas.every((area) => Math.sign(area) === sign || Math.abs(area) < 1e-9), `${sides} sides: no triangle turned over (but slivers the size of a rounding error)`);
    const total = Math.abs(areas.reduce((sum, area) => sum + area, 0));
    const polygon = (corners / 2) * radius * radius * Math.sin(TWO_PI / corners);
    assert.ok(Math.abs(total - polygon) < 1e-5 * polygon, `${sides} sides: ${total} against ${polygon}`);
  }
});
