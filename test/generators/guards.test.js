import test from 'node:test';
import assert from 'node:assert/strict';
import {
  createBoxRuneRing,
  createAura,
  createBurstRays,
  createCore,
  createDoubleRing,
  createFlower,
  createHexagram,
  createLightPillar,
  createOrnateRing,
  createParticles,
  createPolygonOutline,
  createPolygonShape,
  createRingBand,
  createRisingOrbs,
  createRuneBits,
  createRuneRing,
  createSegmentedRing,
  createSpirograph,
  createStarPolygon,
  COMPONENT_FACTORIES,
  MAX_LOOP_COUNT,
  MAX_SPIROGRAPH_RESOLUTION,
} from '../../web/generators/index.js';
import { asNumber, checkLoopBound } from '../../web/generators/args.js';
import { PARAM_RANGES } from '../../web/editor/param-ranges.js';
import { ASSEMBLY_BUDGET } from '../../web/assembler/index.js';
import { STYLE_SELECTORS, styleRows } from '../../web/editor/style-tables.js';
import { color, drawables, points } from './support.js';

const c = color();

// Each entry builds with one loop bound replaced by the value under test.
const bounded = [
  ['ornate tickCount', (v) => createOrnateRing(1, c, { tickCount: v })],
  ['segmented segments', (v) => createSegmentedRing(1, c, { segments: v })],
  ['polygon outline sides', (v) => createPolygonOutline(1, v, c)],
  ['polygon shape sides', (v) => createPolygonShape(1, v, c, 0, false, undefined, undefined, 0.5)],
  ['hexagram vertices', (v) => createHexagram(1, c, v)],
  ['star points', (v) => createStarPolygon(1, c, v, 2)],
  ['flower petals', (v) => createFlower(1, c, v)],
  ['spirograph resolution', (v) => createSpirograph(0.8, 0.2, 0.4, c, v), MAX_SPIROGRAPH_RESOLUTION],
  ['rune ring count', (v) => createRuneRing(1, v, c)],
  ['box rune ring count', (v) => createBoxRuneRing(1, v, c)],
  ['rune bits count', (v) => createRuneBits(1, v, c)],
  ['particles count', (v) => createParticles(1, v, c)],
  ['burst rays count', (v) => createBurstRays(v, 1, 0.1, c)],
  ['rising orbs count', (v) => createRisingOrbs(v, 1, 0.1, c)],
];

const atTheLimit = new Set(['polygon outline sides', 'polygon shape sides', 'hexagram vertices', 'star points', 'spirograph resolution']);

const hostile = (limit) => [
  ['Infinity from a JSON file', JSON.parse('1e999')],
  ['one above its limit', limit + 1],
  ['ten million', 1e7],
  ['a huge number', 1e12],
  ['NaN', NaN],
  ['a text that is no number', 'lots'],
];

for (const [name, build, limit = MAX_LOOP_COUNT] of bounded) {
  for (const [what, value] of hostile(limit)) {
    test(`${name} of ${what} throws a clear error instead of looping`, () => {
      assert.throws(() => build(value), (error) => {
        assert.ok(error instanceof Error);
        assert.match(error.message, new RegExp(`must be a finite number no greater than ${limit}, got `));
        return true;
      });
    });
  }
  // Building a hundred thousand objects takes seconds; lines of points are built at the limit.
  if (atTheLimit.has(name)) {
    test(`${name} at its limit of ${limit} still builds`, () => {
      assert.doesNotThrow(() => build(limit));
    });
  }
}

test('a loop bound at its limit passes, one above it is refused', () => {
  for (const limit of [MAX_LOOP_COUNT, MAX_SPIROGRAPH_RESOLUTION]) {
    assert.equal(checkLoopBound(limit, 'builder', 'count', limit, limit), limit);
    assert.throws(() => checkLoopBound(limit + 1, 'builder', 'count', limit + 1, limit), /no greater than/);
  }
  assert.equal(checkLoopBound(MAX_LOOP_COUNT, 'builder', 'count'), MAX_LOOP_COUNT);
});

// A clamp that raises the bound to its minimum leaves nothing unbounded.
const raised = [
  ['ornate ring: one tick', () => createOrnateRing(1, c, { tickCount: -Infinity }).children.length, 4],
  ['segmented ring: one arc', () => createSegmentedRing(1, c, { segments: -Infinity }).children.length, 1],
  ['hexagram: two triangles', () => points(createHexagram(1, c, -Infinity).children[0]).length, 4],
  ['star: five points', () => points(createStarPolygon(1, c, -Infinity)).length, 6],
  ['spirograph: 60 points a turn', () => points(createSpirograph(0.8, 0.2, 0.4, c, -Infinity)).length, 3001],
];

for (const [name, count, expected] of raised) {
  test(`minus Infinity raised by its clamp, ${name}`, () => {
    assert.equal(count(), expected);
  });
}

test('an unclamped count of minus Infinity throws', () => {
  assert.throws(() => createRuneRing(1, -Infinity, c), /finite number/);
  assert.throws(() => createPolygonOutline(1, -Infinity, c), /finite number/);
});

// The spirograph walks 50 turns of its resolution.
test('a spirograph at its resolution limit draws 50 turns of it', () => {
  const line = createSpirograph(0.8, 0.2, 0.4, c, MAX_SPIROGRAPH_RESOLUTION);
  assert.equal(line.geometry.getAttribute('position').count, 50 * MAX_SPIROGRAPH_RESOLUTION + 1);
});

test('a polygon at the loop limit has one point more than its sides', () => {
  assert.equal(points(createPolygonOutline(1, MAX_LOOP_COUNT, c)).length, MAX_LOOP_COUNT + 1);
});

// Count fields of the editor's sliders, with the limit of the loop each one drives.
const COUNT_SLIDERS = [
  ['sides', MAX_LOOP_COUNT],
  ['count', MAX_LOOP_COUNT],
  ['tickCount', MAX_LOOP_COUNT],
  ['segments', MAX_LOOP_COUNT],
  ['petals', MAX_LOOP_COUNT],
  ['vertices', MAX_LOOP_COUNT],
  ['points', MAX_LOOP_COUNT],
  ['resolution', MAX_SPIROGRAPH_RESOLUTION],
];

function sliderMaxima(field) {
  const maxima = [];
  if (Object.hasOwn(PARAM_RANGES, field)) maxima.push(PARAM_RANGES[field].max);
  for (const [type, { styles }] of Object.entries(STYLE_SELECTORS)) {
    for (const style of styles) {
      for (const row of styleRows(type, style) ?? []) if (row.field === field && row.max !== undefined) maxima.push(row.max);
    }
  }
  return maxima;
}

test('a loop limit lets one loop make no more than the whole assembly budget holds, far above every slider', () => {
  assert.equal(MAX_LOOP_COUNT, ASSEMBLY_BUDGET.objects);
  assert.ok(50 * MAX_SPIROGRAPH_RESOLUTION <= ASSEMBLY_BUDGET.vertices);
  assert.ok(50 * (MAX_SPIROGRAPH_RESOLUTION + 1) > ASSEMBLY_BUDGET.vertices);
  for (const [field, limit] of COUNT_SLIDERS) {
    const largest = Math.max(...sliderMaxima(field));
    assert.ok(largest * 100 <= limit, `${field}: limit ${limit}, largest slider ${largest}`);
  }
});

// Counts well past the sliders that a file may hold: each draws all of its steps.
const pastTheSliders = [
  ['an outline of 2,000 sides', () => points(createPolygonOutline(1, 2000, c)).length, 2001],
  ['an outline of 100,000 sides', () => points(createPolygonOutline(1, 100000, c)).length, 100001],
  ['a filled polygon of 2,000 sides', () => createPolygonShape(1, 2000, c, 0, false, undefined, undefined, 0.5).children[1].geometry.parameters.shapes.getPoints().length, 2001],
  ['2,000 runes', () => createRuneRing(1, 2000, c).children.length, 2000],
  ['2,000 box runes', () => createBoxRuneRing(1, 2000, c).children.length, 2000],
  ['4,000 particles', () => createParticles(1, 4000, c).children.length, 4000],
  ['a star of 2,000 points', () => points(createStarPolygon(1, c, 2000, 7)).length, 2001],
  ['5,000 ornate ticks', () => createOrnateRing(1, c, { tickCount: 5000 }).children.length, 5003],
];

for (const [name, count, expected] of pastTheSliders) {
  test(`${name} from a file draws whole`, () => {
    assert.equal(count(), expected);
  });
}

const absentCounts = [
  ['polygon sides', () => createPolygonOutline(1, undefined, c)],
  ['rune ring count', () => createRuneRing(1, undefined, c)],
  ['rune bits count', () => createRuneBits(1, null, c)],
  ['particles count', () => createParticles(1, undefined, c)],
  ['burst rays count', () => createBurstRays(undefined, 1, 0.1, c)],
];

for (const [name, build] of absentCounts) {
  test(`an absent ${name}, which has no default, builds an empty object`, () => {
    const built = build();
    const drawn = [];
    built.traverse((o) => {
      if (o.geometry) drawn.push(o.geometry.getAttribute('position')?.count ?? 0);
    });
    assert.equal(drawn.reduce((a, b) => a + b, 0), 0);
  });
}

test('a numeric text count is read as its number', () => {
  assert.equal(createRuneBits(1, '5', c).children.length, 5);
});

// Where each part is drawn: its place, its turn and its vertices.
function shapeOf(object) {
  return drawables(object).map((part) => ({
    type: part.type,
    position: part.position.toArray(),
    turn: part.rotation.toArray().slice(0, 3),
    points: points(part),
  }));
}

// Every number a builder computes with, handed in as text the way a hand-edited or imported file
// may hold it ("1" where the editor keeps 1): `spell` gives each either as it is or as text.
const spelled = [
  ['polygon turned by 1', (spell) => COMPONENT_FACTORIES.Shape_Polygon(spell(0.6), spell(6), c, spell(1), false, undefined, undefined, 0.4)],
  ['square turned by 0.5', (spell) => COMPONENT_FACTORIES.Shape_Polygon(spell(0.6), spell(4), c, spell(0.5), false, undefined, undefined, 0.4)],
  ['circle turned by 1', (spell) => COMPONENT_FACTORIES.Shape_Circle(spell(0.6), 64, c, spell(1), false, undefined, undefined, 0.4)],
  ['circle turned by 0.5', (spell) => COMPONENT_FACTORIES.Shape_Circle(spell(0.6), 64, c, spell(0.5), false, undefined, undefined, 0.4)],
  ['dashed pentagon turned by 0.5', (spell) => createPolygonShape(spell(0.6), spell(5), c, spell(0.5), true)],
  ['polygon outline turned by 2', (spell) => createPolygonOutline(spell(0.6), spell(7), c, spell(2))],
  ['solid ring band', (spell) => createRingBand(spell(0.6), spell(0.8), c, 0.4, spell(0.5), spell(3))],
  ['dashed ring band', (spell) => createRingBand(spell(0.6), spell(0.8), c, 0.4, spell(0.5), spell(3), true)],
  ['double ring', (spell) => createDoubleRing(spell(1), c, { lineWidth: spell(0.02), gapWidth: spell(0.05), arcStart: spell(0.5), arcAngle: spell(3) })],
  ['ornate ring', (spell) => createOrnateRing(spell(1), c, { lineWidth: spell(0.02), gapWidth: spell(0.05), tickCount: spell(8), arcStart: spell(0.5), arcAngle: spell(3) })],
  ['segmented ring', (spell) => createSegmentedRing(spell(1), c, { segments: spell(6), arcFraction: spell(0.5), lineWidth: spell(0.03), arcStart: spell(0.5) })],
  ['hexagram', (spell) => createHexagram(spell(1), c, spell(4))],
  ['star', (spell) => createStarPolygon(spell(1), c, spell(7), 3)],
  ['flower', (spell) => createFlower(spell(1), c, spell(5))],
  ['spirograph', (spell) => createSpirograph(spell(0.8), spell(0.2), spell(0.4), c, spell(60))],
  ['rune ring', (spell) => createRuneRing(spell(1), spell(8), c, spell(7))],
  ['box rune ring', (spell) => createBoxRuneRing(spell(1), spell(8), c, spell(7))],
  ['rune bits', (spell) => createRuneBits(spell(1), spell(8), c)],
  ['aura', (spell) => createAura(spell(0.95), c)],
  ['core', (spell) => createCore(spell(0.2), c)],
  ['light pillar', (spell) => createLightPillar(spell(3), spell(0.5), c, 0.8, spell(1))],
  ['burst rays', (spell) => createBurstRays(spell(4), spell(1.5), spell(0.15), c)],
  ['rising orbs', (spell) => createRisingOrbs(spell(6), spell(0.8), spell(0.06), c)],
];

for (const [name, build] of spelled) {
  test(`${name}: numbers written as text draw what the numbers draw`, () => {
    assert.deepEqual(shapeOf(build(String)), shapeOf(build((v) => v)));
  });
}

// Only text that spells a number changes: whatever else a builder was given it keeps handling
// as it did (a text that is no number still draws nothing, a count of it still throws).
const readings = [
  ['1', 0, 1],
  ['0.5', 0, 0.5],
  [' -2 ', 0, -2],
  ['1e999', 0, Infinity],
  ['wide', 0, 'wide'],
  ['', 0, ''],
  [undefined, 3, 3],
  [null, 3, 3],
  // Without a default null stays null, which arithmetic counts as 0, as it always has.
  [null, undefined, null],
  [undefined, undefined, undefined],
  [true, 3, true],
  [NaN, 3, NaN],
];

const shown = (value) => (typeof value === 'string' ? JSON.stringify(value) : String(value));

for (const [value, fallback, expected] of readings) {
  test(`an argument of ${shown(value)} with the default ${fallback} is read as ${shown(expected)}`, () => {
    assert.equal(asNumber(value, fallback), expected);
  });
}

// What a build looks like, for comparing two builds of a deterministic builder.
function summary(object) {
  return drawables(object).map((part) => ({
    type: part.type,
    material: part.material.type,
    opacity: part.material.opacity,
    dash: part.material.isLineDashedMaterial ? [part.material.dashSize, part.material.gapSize] : null,
    position: part.position.toArray(),
    points: points(part).map((p) => p.map((v) => Math.round(v * 1e6) / 1e6)),
  }));
}

// Null in every place that has a default must build exactly what absence builds.
const nullCases = [
  ['ring band', (v) => createRingBand(v, v, c, v, v, v, v, v, v)],
  ['dashed ring band', (v) => createRingBand(0.6, 0.8, c, v, v, v, true, v, v)],
  ['double ring options', (v) => createDoubleRing(1, c, v)],
  ['double ring fields', (v) => createDoubleRing(1, c, { lineWidth: v, gapWidth: v, arcStart: v, arcAngle: v })],
  ['ornate ring fields', (v) => createOrnateRing(1, c, { lineWidth: v, gapWidth: v, tickCount: v, arcStart: v, arcAngle: v })],
  ['segmented ring fields', (v) => createSegmentedRing(1, c, { segments: v, arcFraction: v, lineWidth: v, arcStart: v })],
  ['polygon outline', (v) => createPolygonOutline(1, 5, c, v, v)],
  ['polygon shape', (v) => createPolygonShape(1, 5, c, v, v, v, v, v)],
  ['dashed polygon shape', (v) => createPolygonShape(1, 5, c, 0, true, v, v, 0.5)],
  ['hexagram', (v) => createHexagram(1, c, v, v, v, v)],
  ['star', (v) => createStarPolygon(1, c, v, v, v)],
  ['flower', (v) => createFlower(1, c, v, v, v, v)],
  ['spirograph', (v) => createSpirograph(0.8, 0.2, 0.4, c, v, v)],
  ['rune ring seed', (v) => createRuneRing(1, 8, c, v)],
  ['box rune ring seed', (v) => createBoxRuneRing(1, 8, c, v)],
  ['light pillar', (v) => createLightPillar(3, 0.5, c, v, v)],
  ['burst rays opacity', (v) => createBurstRays(4, 1, 0.2, c, v)],
];

for (const [name, build] of nullCases) {
  test(`${name}: null counts as absent where there is a default`, () => {
    assert.deepEqual(summary(build(null)), summary(build(undefined)));
  });
}

const options = [
  ['a number', 5],
  ['a text', 'wide'],
  ['a list', [1, 2]],
  ['a boolean', true],
];

for (const [what, value] of options) {
  test(`ring options that are ${what} count as an empty record`, () => {
    assert.deepEqual(summary(createDoubleRing(1, c, value)), summary(createDoubleRing(1, c)));
    assert.deepEqual(summary(createOrnateRing(1, c, value)), summary(createOrnateRing(1, c, {})));
    assert.deepEqual(summary(createSegmentedRing(1, c, value)), summary(createSegmentedRing(1, c, null)));
  });
}

test('a filled polygon without a side count draws nothing and does not throw', () => {
  for (const sides of [undefined, null]) {
    const built = createPolygonShape(1, sides, c, 0, false, undefined, undefined, 0.5);
    let drawn = 0;
    built.traverse((o) => {
      if (o.geometry) drawn += o.geometry.getAttribute('position')?.count ?? 0;
    });
    assert.equal(drawn, 0, `sides ${sides}`);
  }
});

// Counts pass through Math.floor and a clamp before the check; the error still names what was given.
const namedValues = [
  ['filled polygon sides', () => createPolygonShape(1, 'lots', c, 0, false, undefined, undefined, 0.5)],
  ['ornate tickCount', () => createOrnateRing(1, c, { tickCount: 'lots' })],
  ['segmented segments', () => createSegmentedRing(1, c, { segments: 'lots' })],
  ['hexagram vertices', () => createHexagram(1, c, 'lots')],
  ['star points', () => createStarPolygon(1, c, 'lots', 2)],
  ['spirograph resolution', () => createSpirograph(0.8, 0.2, 0.4, c, 'lots')],
];

for (const [name, build] of namedValues) {
  test(`the ${name} error names the value given, not NaN`, () => {
    assert.throws(build, (error) => {
      assert.match(error.message, /got lots$/);
      assert.doesNotMatch(error.message, /NaN/);
      return true;
    });
  });
}
