// Animation, transform, repeat, mask and generic controls of a layer folder.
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
  press,
  control,
  controlsIn,
  labelsIn,
  describe,
} from './support/folders-page.js';

const ctx = useFoldersPage();
const TWO_PI = Math.PI * 2;
const ring = (extra = {}) => circleWith([{ id: 'r', type: 'Ring', style: 'Band', params: {}, ...extra }]);

test('the animation folder fills pulse, flicker and expand fields and shows only the motion fields present', async () => {
  await load(ctx.page, ring({ animation: { orbitRadius: 1, rotateStep: 15 } }), 'r');
  const controls = await controlsIn(ctx.page, 'Ring: r > Animation');
  assert.deepEqual(
    controls.map((c) => [c.label, c.min, c.max, c.step]),
    [
      ['Orbit Radius', 0, 5, null],
      ['Pulse', undefined, undefined, undefined],
      ['Pulse Speed', 0, 10, null],
      ['Pulse Magnitude', 0, 1, null],
      ['Flicker', undefined, undefined, undefined],
      ['Flicker Speed', 0.5, 20, null],
      ['Flicker Intensity', 0, 1, null],
      ['Expand & Fade', undefined, undefined, undefined],
      ['Expand Scale', 1.05, 3, null],
      ['Expand Duration (s)', 0.2, 10, null],
      ['Expand Phase', 0, 1, null],
      ['Add Speed Curve', undefined, undefined, undefined],
    ],
    'no rotation controls without rotateSpeed, even with a stored step',
  );
  const { animation } = await layer(ctx.page);
  assert.equal(animation.flickerSpeed, 5);
  assert.equal(animation.expandScale, 1.5);
  assert.equal('rotateSpeed' in animation, false);
});

test('a block with a rotation speed but no step gains step 0 when its folder is built', async () => {
  await load(ctx.page, ring({ animation: { rotateSpeed: 0.3, orbitPhase: 1 } }), 'r');
  assert.equal((await layer(ctx.page)).animation.rotateStep, 0);
  const step = await control(ctx.page, 'Ring: r > Animation', 'Step Angle° (0=smooth)');
  assert.deepEqual([step.min, step.max, step.step], [0, 90, 1]);
  const speed = await control(ctx.page, 'Ring: r > Animation', 'Rotation Speed');
  assert.deepEqual([speed.min, speed.max, speed.step], [-5, 5, null]);
  const phase = await control(ctx.page, 'Ring: r > Animation', 'Orbit Phase');
  assert.deepEqual([phase.min, phase.max], [-TWO_PI, TWO_PI]);
});

test('a layer without an animation block is given the default one', async () => {
  await load(ctx.page, circleWith([{ id: 'r', type: 'Ring', style: 'Band', params: {} }]), 'r');
  const { animation } = await layer(ctx.page);
  assert.equal(animation.pulseSpeed, 2);
  assert.equal(animation.pulseMagnitude, 0.1);
  assert.equal(animation.rotateSpeed, 0);
});

test('adding a speed curve shows its folder at once; removing it brings back the add button', async () => {
  await load(ctx.page, ring(), 'r');
  await press(ctx.page, 'Ring: r > Animation', 'Add Speed Curve');
  assert.deepEqual(await calls(ctx.page), ['rebuild', 'updateLayersGUI']);
  assert.deepEqual((await layer(ctx.page)).animation.speedCurve, {
    type: 'sine',
    amplitude: 1,
    frequency: 1,
    phase: 0,
    offset: 1,
  });
  const curve = await controlsIn(ctx.page, 'Ring: r > Animation > Speed Curve');
  assert.deepEqual(
    curve.map((c) => [c.label, c.min, c.max]),
    [
      ['Curve Type', undefined, undefined],
      ['Amplitude', -2, 2],
      ['Frequency', 0, 5],
      ['Phase', -TWO_PI, TWO_PI],
      ['Offset', -2, 4],
      ['Remove Speed Curve', undefined, undefined],
    ],
  );
  assert.deepEqual(curve[0].options, ['sine']);
  const folder = (await describe(ctx.page)).folders.find((f) => f.path === 'Ring: r > Animation > Speed Curve');
  assert.equal(folder.key, null, 'the curve folder is not keyed');
  await clearCalls(ctx.page);
  await press(ctx.page, 'Ring: r > Animation > Speed Curve', 'Remove Speed Curve');
  assert.deepEqual(await calls(ctx.page), ['rebuild', 'updateLayersGUI']);
  assert.equal('speedCurve' in (await layer(ctx.page)).animation, false);
  assert.ok(await control(ctx.page, 'Ring: r > Animation', 'Add Speed Curve'));
});

test('a speed curve shows only the fields it has', async () => {
  await load(ctx.page, ring({ animation: { speedCurve: { amplitude: 0.5 } } }), 'r');
  assert.deepEqual(await labelsIn(ctx.page, 'Ring: r > Animation > Speed Curve'), ['Amplitude', 'Remove Speed Curve']);
});

test('switching the transform off and on again resets it; its sliders use the fixed labels', async () => {
  await load(ctx.page, ring({ transform: { scale: { x: 2, y: 2, z: 2 }, position: null } }), 'r');
  const { transform } = await layer(ctx.page);
  assert.deepEqual(transform.position, { x: 0, y: 0, z: 0 }, 'a null part is filled in');
  assert.deepEqual(transform.rotation, { x: 0, y: 0, z: 0 }, 'an absent part is filled in');
  const rotation = await controlsIn(ctx.page, 'Ring: r > Transform > Rotation');
  assert.deepEqual(
    rotation.map((c) => [c.label, c.min, c.max, c.step]),
    [
      ['X (rad)', -TWO_PI, TWO_PI, 0.01],
      ['Y (rad)', -TWO_PI, TWO_PI, 0.01],
      ['Z (rad)', -TWO_PI, TWO_PI, 0.01],
    ],
  );
  const scale = await controlsIn(ctx.page, 'Ring: r > Transform > Scale');
  assert.deepEqual(
    scale.map((c) => [c.label, c.min, c.max, c.step, c.value]),
    [
      ['X', 0.01, 4, 0.01, 2],
      ['Y', 0.01, 4, 0.01, 2],
      ['Z', 0.01, 4, 0.01, 2],
    ],
  );
  const position = await control(ctx.page, 'Ring: r > Transform > Position', 'X');
  assert.deepEqual([position.min, position.max], [-5, 5]);

  await set(ctx.page, 'Ring: r > Transform', 'Enable Transform', false);
  assert.equal('transform' in (await layer(ctx.page)), false);
  assert.deepEqual(await labelsIn(ctx.page, 'Ring: r > Transform'), ['Enable Transform']);
  await set(ctx.page, 'Ring: r > Transform', 'Enable Transform', true);
  assert.deepEqual((await layer(ctx.page)).transform, {
    scale: { x: 1, y: 1, z: 1 },
    rotation: { x: 0, y: 0, z: 0 },
    position: { x: 0, y: 0, z: 0 },
  });
  assert.deepEqual(await calls(ctx.page), ['rebuild', 'updateLayersGUI', 'rebuild', 'updateLayersGUI']);
});

test('a stored repeat of count 1 shows the switch off; switching on replaces the record', async () => {
  await load(ctx.page, ring({ repeat: { count: 1, radius: 2, angleStep: 0.5 } }), 'r');
  assert.equal((await control(ctx.page, 'Ring: r', 'Radial Repeat')).value, false);
  assert.equal((await describe(ctx.page)).folders.some((f) => f.path === 'Ring: r > Radial Repeat'), false);
  await set(ctx.page, 'Ring: r', 'Radial Repeat', true);
  assert.deepEqual((await layer(ctx.page)).repeat, { count: 3, radius: 1, startAngle: 0, rotateToTangent: false });
  const controls = await controlsIn(ctx.page, 'Ring: r > Radial Repeat');
  assert.deepEqual(
    controls.map((c) => [c.label, c.min, c.max, c.step]),
    [
      ['Repeat Count', 2, 16, 1],
      ['Repeat Radius', 0.05, 3, null],
      ['Start Angle', -Math.PI, Math.PI, null],
      ['Rotate to Tangent', undefined, undefined, undefined],
    ],
  );
  await set(ctx.page, 'Ring: r', 'Radial Repeat', false);
  assert.equal('repeat' in (await layer(ctx.page)), false);
});

test('the repeat folder is open on first sight, the transform folder closed', async () => {
  await load(ctx.page, ring({ repeat: { count: 4, radius: 1, startAngle: 0, rotateToTangent: true }, transform: {} }), 'r');
  const folders = (await describe(ctx.page)).folders;
  const find = (path) => folders.find((f) => f.path === path);
  assert.deepEqual(find('Ring: r > Radial Repeat'), { path: 'Ring: r > Radial Repeat', open: true, key: 'layers/r/repeat' });
  assert.deepEqual(find('Ring: r > Transform'), { path: 'Ring: r > Transform', open: false, key: 'layers/r/transform' });
  assert.equal(find('Ring: r > Transform > Scale').open, true, 'the transform parts are open');
});

test('mask controls write the layer and rebuild only', async () => {
  await load(ctx.page, ring({ maskMode: 'sideways' }), 'r');
  const mode = await control(ctx.page, 'Ring: r', 'Mask Mode');
  assert.deepEqual([mode.value, mode.options], ['exclude', ['Hide Inside', 'Show Inside Only']]);
  await set(ctx.page, 'Ring: r', 'Mask Mode', 'include');
  await set(ctx.page, 'Ring: r', 'Enable Mask', true);
  const record = await layer(ctx.page);
  assert.deepEqual([record.maskMode, record.maskEnabled], ['include', true]);
  assert.deepEqual(await calls(ctx.page), ['rebuild', 'rebuild']);
});

test('a layer of another type gets a generic control for each params field', async () => {
  await load(
    ctx.page,
    circleWith([{ id: 'g', type: 'Group', style: 'Plain', params: { count: 3, rotation: 1, level: 0, far: -0.4, on: true, list: [1] } }]),
    'g',
  );
  const controls = await controlsIn(ctx.page, 'Group: g > Params');
  assert.deepEqual(
    controls.map((c) => [c.label, c.min, c.max, c.step]),
    [
      ['count', 1, 120, 1],
      ['rotation', -TWO_PI, TWO_PI, null],
      ['level', -5, 5, null],
      ['far', -2, 2, null],
      ['on', undefined, undefined, undefined],
    ],
  );
  assert.equal((await labelsIn(ctx.page, 'Group: g')).includes('Radial Repeat'), false, 'groups have no repeat');
  await set(ctx.page, 'Group: g > Params', 'level', 2.5);
  assert.equal((await layer(ctx.page)).params.level, 2.5);
  assert.deepEqual(await calls(ctx.page), ['rebuild']);
  await ctx.page.evaluate(() => window.folders.rebuildPanel());
  const level = await control(ctx.page, 'Group: g > Params', 'level');
  assert.deepEqual([level.min, level.max], [-12.5, 12.5], 'the range follows the value at each build');
});

test('a repeat count that is not a finite number shows the switch off, as nothing is repeated', async () => {
  const cases = [
    ['4', false],
    [null, false],
    [Number.NaN, false],
    [Number.POSITIVE_INFINITY, false],
    [true, false],
    [4, true],
  ];
  for (const [count, on] of cases) {
    await load(ctx.page, ring({ repeat: { count, radius: 1 } }), 'r');
    assert.equal((await control(ctx.page, 'Ring: r', 'Radial Repeat')).value, on, String(count));
    const labels = await labelsIn(ctx.page, 'Ring: r > Radial Repeat');
    assert.deepEqual(labels.includes('Repeat Count'), on, String(count));
  }
});
