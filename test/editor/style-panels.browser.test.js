// Style selectors and per-style parameter panels in a lil-gui panel.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  useFoldersPage,
  circleWith,
  load,
  layer,
  calls,
  clearCalls,
  set,
  control,
  controlsIn,
  labelsIn,
} from './support/folders-page.js';

const ctx = useFoldersPage();
const TWO_PI = Math.PI * 2;

test('a layer without a style gets its type default when its folder is built', async () => {
  const cases = [
    ['Shape', 'Hexagram', 'Shape Type'],
    ['Ring', 'Band', 'Ring Type'],
    ['Rune', 'Ring', 'Text Pattern Type'],
    ['Effect', 'Core', 'Effect Type'],
  ];
  for (const [type, expected, label] of cases) {
    await load(ctx.page, circleWith([{ id: 'x', type, params: {} }]), 'x');
    assert.equal((await layer(ctx.page)).style, expected, type);
    assert.equal((await control(ctx.page, `${type}: x`, label)).value, expected, type);
    assert.deepEqual(await calls(ctx.page), [], 'no rebuild for a fill-in');
  }
});

test('a Band ring shows its sliders with their bounds, and fills arcAngle into the record', async () => {
  await load(ctx.page, circleWith([{ id: 'r', type: 'Ring', style: 'Band', params: { innerRadius: 0.5 } }]), 'r');
  const controls = await controlsIn(ctx.page, 'Ring: r > Params');
  assert.deepEqual(
    controls.map((c) => [c.label, c.min, c.max, c.step]),
    [
      ['innerRadius', 0.01, 3, null],
      ['outerRadius', 0.01, 3.5, null],
      ['opacity', 0, 1, null],
      ['Arc Start', 0, TWO_PI, null],
      ['Arc Angle', 0.1, TWO_PI, null],
      ['Dashed', undefined, undefined, undefined],
    ],
  );
  const params = (await layer(ctx.page)).params;
  assert.equal(params.innerRadius, 0.5);
  assert.equal(params.arcAngle, TWO_PI);
  assert.deepEqual(await calls(ctx.page), []);
});

test('switching dashed on shows dash and gap sliders at once; off hides them and keeps their values', async () => {
  await load(ctx.page, circleWith([{ id: 'r', type: 'Ring', style: 'Band', params: {} }]), 'r');
  await set(ctx.page, 'Ring: r > Params', 'Dashed', true);
  assert.deepEqual(await calls(ctx.page), ['rebuild', 'updateLayersGUI']);
  const dash = await control(ctx.page, 'Ring: r > Params', 'Dash Size');
  assert.deepEqual([dash.min, dash.max, dash.value], [0.01, 0.5, 0.1]);
  assert.ok(await control(ctx.page, 'Ring: r > Params', 'Gap Size'));
  await set(ctx.page, 'Ring: r > Params', 'Dash Size', 0.3);
  await set(ctx.page, 'Ring: r > Params', 'Dashed', false);
  assert.deepEqual(await labelsIn(ctx.page, 'Ring: r > Params'), [
    'innerRadius',
    'outerRadius',
    'opacity',
    'Arc Start',
    'Arc Angle',
    'Dashed',
  ]);
  assert.equal((await layer(ctx.page)).params.dashSize, 0.3);
});

test('ring styles differ in their controls', async () => {
  const cases = [
    ['Segmented', ['radius', 'Segments', 'Arc Fraction', 'Line Width', 'Arc Start']],
    ['Double', ['radius', 'Line Width', 'Gap Width', 'Arc Start', 'Arc Angle']],
    ['Ornate', ['radius', 'Line Width', 'Gap Width', 'Tick Count', 'Arc Start', 'Arc Angle']],
  ];
  for (const [style, labels] of cases) {
    await load(ctx.page, circleWith([{ id: 'r', type: 'Ring', style, params: {} }]), 'r');
    assert.deepEqual(await labelsIn(ctx.page, 'Ring: r > Params'), labels, style);
  }
});

test('a style change applies the new style defaults and rebuilds the panel for it', async () => {
  await load(ctx.page, circleWith([{ id: 'r', type: 'Ring', style: 'Band', params: { outerRadius: 1.2, opacity: 0.9 } }]), 'r');
  await set(ctx.page, 'Ring: r', 'Ring Type', 'Ornate');
  assert.deepEqual(await calls(ctx.page), ['rebuild', 'updateLayersGUI']);
  const { style, params } = await layer(ctx.page);
  assert.equal(style, 'Ornate');
  assert.deepEqual(params, { radius: 1.2, lineWidth: 0.015, gapWidth: 0.04, tickCount: 36, arcStart: 0, arcAngle: TWO_PI });
  const tick = await control(ctx.page, 'Ring: r > Params', 'Tick Count');
  assert.deepEqual([tick.min, tick.max, tick.step, tick.value], [4, 120, 1, 36]);
});

test('an effect style change swaps its parameters', async () => {
  await load(ctx.page, circleWith([{ id: 'e', type: 'Effect', style: 'Core', params: { radius: 0.3 } }]), 'e');
  await set(ctx.page, 'Effect: e', 'Effect Type', 'LightPillar');
  assert.deepEqual((await layer(ctx.page)).params, { height: 3, width: 0.5, opacity: 0.8, glowLayers: 2 });
  const controls = await controlsIn(ctx.page, 'Effect: e > Params');
  assert.deepEqual(
    controls.map((c) => [c.label, c.min, c.max, c.step]),
    [
      ['Pillar Height', 0.5, 20, 0.1],
      ['Pillar Width', 0.05, 8, 0.05],
      ['Glow Layers (0–2)', 0, 2, 1],
      ['Effect Opacity', 0, 1, 0.01],
    ],
  );
});

test('a rune of style Bits has no seed slider and keeps a stored seed', async () => {
  await load(ctx.page, circleWith([{ id: 'u', type: 'Rune', style: 'Bits', params: { seed: 7 } }]), 'u');
  assert.deepEqual(await labelsIn(ctx.page, 'Rune: u > Params'), ['radius', 'count']);
  assert.equal((await layer(ctx.page)).params.seed, 7);
  await load(ctx.page, circleWith([{ id: 'u', type: 'Rune', style: 'Box', params: {} }]), 'u');
  const seed = await control(ctx.page, 'Rune: u > Params', 'Pattern Seed');
  assert.deepEqual([seed.min, seed.max, seed.step, seed.value], [1, 9999, 1, 42]);
});

test('the masking effect fill is made a boolean and the effect has no mask controls', async () => {
  await load(ctx.page, circleWith([{ id: 'm', type: 'Effect', style: 'MaskCircle', params: { fill: 'yes' } }]), 'm');
  assert.equal((await layer(ctx.page)).params.fill, false);
  assert.deepEqual(await labelsIn(ctx.page, 'Effect: m > Params'), ['radius', 'Fill', 'Fill Opacity']);
  const labels = await labelsIn(ctx.page, 'Effect: m');
  assert.equal(labels.includes('Enable Mask'), false);
  assert.equal(labels.includes('Mask Mode'), false);
});

test('star step follows the points', async () => {
  const stepMax = async () => (await control(ctx.page, 'Shape: s > Params', 'Star Step')).max;
  const cases = [
    [5, 2],
    [6, 2],
    [7, 3],
    [8, 3],
    [15, 7],
  ];
  for (const [points, max] of cases) {
    await load(ctx.page, circleWith([{ id: 's', type: 'Shape', style: 'Pentagram', params: { points, step: 2 } }]), 's');
    assert.equal(await stepMax(), max, `${points} points`);
  }
});

test('lowering a star from 9 points with step 4 to 7 points turns the step into 3 at once', async () => {
  await load(ctx.page, circleWith([{ id: 's', type: 'Shape', style: 'Pentagram', params: { points: 9, step: 4 } }]), 's');
  await set(ctx.page, 'Shape: s > Params', 'Star Points', 7);
  const step = await control(ctx.page, 'Shape: s > Params', 'Star Step');
  assert.deepEqual([step.value, step.max], [3, 3]);
  const { params } = await layer(ctx.page);
  assert.deepEqual([params.points, params.step], [7, 3]);
  assert.deepEqual(await calls(ctx.page), ['rebuild'], 'the panel stays');
  await set(ctx.page, 'Shape: s > Params', 'Star Step', 9);
  assert.equal((await layer(ctx.page)).params.step, 3, 'a step above the maximum is clamped');
});

test('a stored star with 4.6 points becomes a five-point star when its folder is built', async () => {
  await load(ctx.page, circleWith([{ id: 's', type: 'Shape', style: 'Pentagram', params: { points: 4.6, step: 3 } }]), 's');
  const { params } = await layer(ctx.page);
  assert.deepEqual([params.points, params.step, params.radius], [5, 2, 0.6]);
});

test('shapes end with the dash controls; an unknown shape style shows generic controls only', async () => {
  await load(ctx.page, circleWith([{ id: 's', type: 'Shape', style: 'Polygon', params: {} }]), 's');
  const polygon = await controlsIn(ctx.page, 'Shape: s > Params');
  assert.deepEqual(
    polygon.map((c) => [c.label, c.min, c.max, c.step]),
    [
      ['radius', 0.1, 2.5, null],
      ['Sides', 3, 128, 1],
      ['rotation', -TWO_PI, TWO_PI, null],
      ['Fill Opacity', 0, 1, null],
      ['Dashed', undefined, undefined, undefined],
    ],
  );
  await set(ctx.page, 'Shape: s > Params', 'Dashed', true);
  assert.deepEqual((await labelsIn(ctx.page, 'Shape: s > Params')).slice(-3), ['Dashed', 'Dash Size', 'Gap Size']);

  await load(ctx.page, circleWith([{ id: 's', type: 'Shape', style: 'Blob', params: { sides: 5, wobble: -0.4, label: 'a', nested: { a: 1 }, gone: null } }]), 's');
  const generic = await controlsIn(ctx.page, 'Shape: s > Params');
  assert.deepEqual(
    generic.map((c) => [c.label, c.min, c.max, c.step]),
    [
      ['sides', 3, 12, 1],
      ['wobble', -2, 2, null],
      ['label', undefined, undefined, undefined],
    ],
  );
  assert.equal('dashed' in (await layer(ctx.page)).params, false);
});

test('a listed field holding a value no control can show leaves the other controls in place', async () => {
  await load(ctx.page, circleWith([{ id: 'r', type: 'Ring', style: 'Band', params: { innerRadius: null, outerRadius: { a: 1 } } }]), 'r');
  assert.deepEqual(await labelsIn(ctx.page, 'Ring: r > Params'), ['opacity', 'Arc Start', 'Arc Angle', 'Dashed']);
  const { params } = await layer(ctx.page);
  assert.equal(params.innerRadius, null);
  assert.deepEqual(ctx.page.errors, []);
});

test('moving a parameter slider writes the record and rebuilds only', async () => {
  await load(ctx.page, circleWith([{ id: 'e', type: 'Effect', style: 'Particles', params: {} }]), 'e');
  await clearCalls(ctx.page);
  await set(ctx.page, 'Effect: e > Params', 'count', 90);
  assert.equal((await layer(ctx.page)).params.count, 90);
  assert.deepEqual(await calls(ctx.page), ['rebuild']);
});
