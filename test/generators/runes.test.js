import test from 'node:test';
import assert from 'node:assert/strict';
import {
  createBoxGlyph,
  createBoxRuneRing,
  createRuneBits,
  createRuneGlyph,
  createRuneRing,
  createSeededRandom,
} from '../../web/generators/index.js';
import { TWO_PI, assertGlowMaterial, color, near, nearPoint, points } from './support.js';

const T = 1e-4; // the sample values are given to four places

// Stem first, then each branch as (foot, tip).
function branchesOf(glyph) {
  const pts = points(glyph);
  const branches = [];
  for (let i = 2; i < pts.length; i += 2) branches.push({ foot: pts[i], tip: pts[i + 1] });
  return { stem: pts.slice(0, 2), branches };
}

test('stroke glyph 0 of seed 42 has two branches leaning to -X', () => {
  const s = 1;
  const glyph = createRuneGlyph(s, color(), createSeededRandom(42000));
  assert.equal(glyph.type, 'LineSegments');
  assertGlowMaterial(glyph);
  near(glyph.material.opacity, 0.9);
  const { stem, branches } = branchesOf(glyph);
  assert.deepEqual(stem, [[0, 1, 0], [0, -1, 0]]);
  assert.equal(branches.length, 2);
  near(branches[0].foot[1], -0.263, T);
  near(branches[1].foot[1], -0.3235, T);
  for (const { foot, tip } of branches) {
    assert.equal(foot[0], 0);
    near(tip[0], -0.6);
    near(tip[1] - foot[1], 0.6);
  }
});

test('stroke glyph 1 of seed 42 has one branch leaning to +X', () => {
  const s = 0.5;
  const { branches } = branchesOf(createRuneGlyph(s, color(), createSeededRandom(42001)));
  assert.equal(branches.length, 1);
  near(branches[0].foot[1], 0.3441 * s, T);
  near(branches[0].tip[0], 0.6 * s);
});

test('stroke glyph takes 1 + 2b draws', () => {
  for (const seed of [42000, 42001]) {
    const random = createSeededRandom(seed);
    let calls = 0;
    const counted = () => (calls++, random());
    const { branches } = branchesOf(createRuneGlyph(1, color(), counted));
    assert.equal(calls, 1 + 2 * branches.length);
  }
});

test('box glyph 0 of seed 42 is 0.7554 by 0.6948 with one spur on its right side', () => {
  const s = 2;
  const glyph = createBoxGlyph(s, color(), createSeededRandom(42000));
  assert.equal(glyph.type, 'Group');
  const [rect, spurs] = glyph.children;
  assert.equal(glyph.children.length, 2);
  assert.equal(rect.type, 'Line');
  assertGlowMaterial(rect);
  near(rect.material.opacity, 0.9);
  const corners = points(rect);
  assert.equal(corners.length, 5);
  assert.deepEqual(corners[0], corners[4]);
  const w = 0.7554 * s;
  const h = 0.6948 * s;
  nearPoint(corners[0], [-w / 2, -h / 2, 0], T * s);
  nearPoint(corners[2], [w / 2, h / 2, 0], T * s);
  assert.equal(spurs.type, 'LineSegments');
  assertGlowMaterial(spurs);
  const [from, to] = points(spurs);
  assert.equal(points(spurs).length, 2);
  nearPoint(from, [w / 2, -h / 2 + 0.2808 * h, 0], 2 * T * s);
  nearPoint(to, [w / 2 + 0.3972 * s, from[1], 0], 2 * T * s);
});

test('box glyph without spurs is the rectangle alone, and takes 3 + 3n draws', () => {
  const seeds = Array.from({ length: 40 }, (_, i) => 1000 + i);
  let sawEmpty = false;
  for (const seed of seeds) {
    const random = createSeededRandom(seed);
    let calls = 0;
    const glyph = createBoxGlyph(1, color(), () => (calls++, random()));
    const spurs = glyph.children.length === 2 ? points(glyph.children[1]).length / 2 : 0;
    if (spurs === 0) {
      sawEmpty = true;
      assert.equal(glyph.children.length, 1);
    }
    assert.equal(calls, 3 + 3 * spurs);
  }
  assert.ok(sawEmpty, 'some seed gives a glyph without spurs');
});

const glyphPositions = (ring) => ring.children.map((g) => g.children.length ? g.children.map(points) : points(g));

for (const [name, build] of [['rune ring', createRuneRing], ['box rune ring', createBoxRuneRing]]) {
  test(`${name}: two builds with the same seed are identical bit for bit`, () => {
    const a = build(0.9, 24, color(), 42);
    const b = build(0.9, 24, color());
    assert.deepEqual(glyphPositions(a), glyphPositions(b));
    a.children.forEach((glyph, k) => {
      const arrays = (g) => (g.children.length ? g.children : [g]).map((x) => x.geometry.attributes.position.array);
      arrays(glyph).forEach((array, i) => assert.deepEqual(Buffer.from(array.buffer), Buffer.from(arrays(b.children[k])[i].buffer)));
    });
  });

  test(`${name}: a null seed counts as 42 and another seed changes the glyphs`, () => {
    assert.deepEqual(glyphPositions(build(1, 6, color(), null)), glyphPositions(build(1, 6, color(), 42)));
    assert.notDeepEqual(glyphPositions(build(1, 6, color(), 7)), glyphPositions(build(1, 6, color(), 42)));
  });

  const placements = [
    { radius: 1, count: 24, size: 0.1 },
    { radius: 1, count: 12, size: 0.2 },
    { radius: 2, count: 1, size: 4.8 },
    { radius: 0.9, count: 120, size: 0.018 },
  ];

  for (const { radius, count, size } of placements) {
    test(`${name}: ${count} glyphs on radius ${radius} have size ${size}, stems along the radius`, () => {
      const ring = build(radius, count, color(), 42);
      assert.equal(ring.type, 'Group');
      assert.equal(ring.children.length, count);
      ring.children.forEach((glyph, k) => {
        const a = (k / count) * TWO_PI;
        nearPoint(glyph.position.toArray(), [Math.cos(a) * radius, Math.sin(a) * radius, 0]);
        near(glyph.rotation.z, a - Math.PI / 2);
      });
      // Glyph k is the glyph of its own seed at this size.
      const make = build === createRuneRing ? createRuneGlyph : createBoxGlyph;
      const expected = make(size, color(), createSeededRandom(42000 + count - 1));
      const actual = ring.children[count - 1];
      const flat = (g) => (g.children.length ? g.children : [g]).flatMap(points).flat();
      flat(actual).forEach((v, i) => near(v, flat(expected)[i], 1e-6));
    });
  }

  test(`${name}: fewer glyphs keep the first glyphs' shapes`, () => {
    const many = build(1, 24, color(), 42);
    const few = build(1, 12, color(), 42);
    const flat = (g) => (g.children.length ? g.children : [g]).flatMap(points).flat();
    for (let k = 0; k < 12; k++) {
      flat(few.children[k]).forEach((v, i) => near(v, 2 * flat(many.children[k])[i], 1e-6));
    }
  });

  test(`${name}: count 0 is an empty group`, () => {
    assert.equal(build(1, 0, color()).children.length, 0);
  });
}

test('rune glyphs of one ring own their geometries and materials', () => {
  const ring = createRuneRing(1, 8, color());
  const geometries = new Set(ring.children.map((g) => g.geometry));
  const materials = new Set(ring.children.map((g) => g.material));
  assert.equal(geometries.size, 8);
  assert.equal(materials.size, 8);
});

const plates = [
  { radius: 1, count: 4 },
  { radius: 0.3, count: 24 },
];

for (const { radius, count } of plates) {
  test(`rune bits: ${count} plates of 0.1 by 0.2 on radius ${radius}`, () => {
    const bits = createRuneBits(radius, count, color());
    assert.equal(bits.children.length, count);
    bits.children.forEach((plate, k) => {
      const a = (k / count) * TWO_PI;
      assert.equal(plate.geometry.type, 'PlaneGeometry');
      assert.equal(plate.geometry.parameters.width, 0.1);
      assert.equal(plate.geometry.parameters.height, 0.2);
      assertGlowMaterial(plate);
      near(plate.material.opacity, 0.8);
      nearPoint(plate.position.toArray(), [Math.cos(a) * radius, Math.sin(a) * radius, 0]);
      near(plate.rotation.z, a);
    });
  });
}
