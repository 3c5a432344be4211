// The folder of a circle: preset, theme and colours, position, entrance, background, adding
// layers, delete, children.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  useFoldersPage,
  circleWith,
  load,
  layer,
  calls,
  set,
  press,
  control,
  controlsIn,
  labelsIn,
  describe,
} from './support/folders-page.js';

const ctx = useFoldersPage();
const C = 'Arcanix: c1';
const SETTINGS = `${C} > Circle Settings`;
const ENTRANCE = `${SETTINGS} > Entrance Animation`;

test('a circle folder is titled by its display name and keys its sub-folders', async () => {
  await load(ctx.page, circleWith([{ id: 'r', type: 'Ring', style: 'Band' }]), 'arcanix-1');
  const folders = (await describe(ctx.page)).folders.filter((f) => !f.path.includes('Ring: r >'));
  assert.deepEqual(
    folders.map((f) => [f.path, f.key, f.open]),
    [
      [C, 'layers/arcanix-1', false],
      [SETTINGS, 'layers/arcanix-1/circleSettings', false],
      [`${SETTINGS} > Position`, 'layers/arcanix-1/circleSettings/position', false],
      [ENTRANCE, 'layers/arcanix-1/circleSettings/containerAnim', false],
      [`${SETTINGS} > Circle Background`, 'layers/arcanix-1/circleSettings/circleBackground', false],
      [`${C} > Layers (children)`, 'layers/arcanix-1/children', false],
      [`${C} > Layers (children) > Ring: r`, 'layers/arcanix-1/children/r', false],
    ],
  );
  await load(ctx.page, circleWith([], { displayName: '  ' }), 'arcanix-1');
  assert.equal((await describe(ctx.page)).folders[0].path, 'Arcanix: arcanix-1');
});

test('a top-level circle has no delete button; its controls come in order', async () => {
  await load(ctx.page, circleWith([]), 'arcanix-1');
  assert.deepEqual(await labelsIn(ctx.page, C), ['Visible', 'Circle Preset', 'Layer Type', 'Add Layer']);
  const settings = await controlsIn(ctx.page, SETTINGS);
  assert.deepEqual(
    settings.map((c) => [c.label, c.min, c.max, c.step]),
    [
      ['Color Theme', undefined, undefined, undefined],
      ['Base Color', undefined, undefined, undefined],
      ['Sub Color', undefined, undefined, undefined],
      ['Opacity', 0, 1, null],
      ['Radius', 0.5, 4, null],
      ['Speed', 0, 5, null],
      ['Intensity', 0, 5, null],
    ],
  );
  const position = await controlsIn(ctx.page, `${SETTINGS} > Position`);
  assert.deepEqual(
    position.map((c) => [c.label, c.min, c.max, c.step]),
    [
      ['Position (X)', -10, 10, 0.1],
      ['Position (Y)', -10, 10, 0.1],
      ['Height (Z)', -10, 10, 0.1],
    ],
  );
  const background = await controlsIn(ctx.page, `${SETTINGS} > Circle Background`);
  assert.deepEqual(
    background.map((c) => [c.label, c.value]),
    [
      ['Show Background', false],
      ['Background Color', '#000000'],
      ['Background Opacity', 0.5],
    ],
  );
});

test('the theme and background fields are filled in without a rebuild', async () => {
  await load(ctx.page, circleWith([], { _colorTheme: '' }), 'arcanix-1');
  const circle = await layer(ctx.page);
  assert.equal(circle._colorTheme, 'custom');
  assert.equal(circle.presetKey, '');
  assert.deepEqual(circle.circleBackground, { enabled: false, color: '#000000', opacity: 0.5 });
  assert.deepEqual(await calls(ctx.page), []);
});

test('the theme custom keeps both colours; fire sets them and the pickers show them at once', async () => {
  await load(ctx.page, circleWith([], { baseColor: '#112233', subColor: '#445566', _colorTheme: 'ice' }), 'arcanix-1');
  const theme = await control(ctx.page, SETTINGS, 'Color Theme');
  assert.equal(theme.options.length, 11);
  assert.deepEqual([theme.options[0], theme.options[10]], ['Custom', 'Cosmic']);
  await set(ctx.page, SETTINGS, 'Color Theme', 'custom');
  let circle = await layer(ctx.page);
  assert.deepEqual([circle.baseColor, circle.subColor, circle._colorTheme], ['#112233', '#445566', 'custom']);
  await set(ctx.page, SETTINGS, 'Color Theme', 'fire');
  circle = await layer(ctx.page);
  assert.deepEqual([circle.baseColor, circle.subColor, circle._colorTheme], ['#ff4400', '#ffcc00', 'fire']);
  assert.equal((await control(ctx.page, SETTINGS, 'Base Color')).value, '#ff4400');
  assert.equal((await control(ctx.page, SETTINGS, 'Sub Color')).value, '#ffcc00');
  assert.deepEqual(await calls(ctx.page), ['rebuild', 'updateLayersGUI', 'rebuild', 'updateLayersGUI']);
});

test('the entrance type decides which controls show', async () => {
  const cases = [
    ['none', ['Entrance Type']],
    ['rise', ['Entrance Type', 'Distance', 'Duration (s)', 'Delay (s)', 'Easing', 'Orbit After Entrance']],
    ['orbit', ['Entrance Type', 'Orbit Radius', 'Orbit Speed']],
    [
      'deploy',
      ['Entrance Type', 'Duration (s)', 'Delay (s)', 'Easing', 'Start (X)', 'Start (Y)', 'Start (Z)', 'Orbit After Entrance'],
    ],
    ['fadeIn', ['Entrance Type', 'Duration (s)', 'Delay (s)', 'Easing', 'Orbit After Entrance']],
  ];
  await load(ctx.page, circleWith([]), 'arcanix-1');
  const type = await control(ctx.page, ENTRANCE, 'Entrance Type');
  assert.deepEqual(type.options, [
    'None',
    'Fade In',
    'Draw On',
    'Rise',
    'Drop',
    'Slide Left',
    'Slide Right',
    'Deploy (From Center)',
    'Orbit',
  ]);
  for (const [value, labels] of cases) {
    await set(ctx.page, ENTRANCE, 'Entrance Type', value);
    assert.deepEqual(await labelsIn(ctx.page, ENTRANCE), labels, value);
  }
  const easing = await control(ctx.page, ENTRANCE, 'Easing');
  assert.deepEqual(easing.options, ['Linear', 'Ease Out', 'Ease In', 'Ease In-Out']);
  const calls1 = await calls(ctx.page);
  assert.deepEqual(calls1.slice(0, 2), ['rebuild', 'updateLayersGUI']);
});

test('an entrance without a known type shows the controls of no entrance', async () => {
  for (const type of [undefined, null, 'bogus', 'toString', 7]) {
    await load(ctx.page, circleWith([], { containerAnimation: { type, distance: 3, postOrbit: { enabled: true } } }), 'arcanix-1');
    assert.deepEqual(await labelsIn(ctx.page, ENTRANCE), ['Entrance Type'], String(type));
  }
});

test('switching the post-orbit on shows its five sliders; off hides them and keeps their values', async () => {
  await load(ctx.page, circleWith([], { containerAnimation: { type: 'rise' } }), 'arcanix-1');
  await set(ctx.page, ENTRANCE, 'Orbit After Entrance', true);
  const sliders = (await controlsIn(ctx.page, ENTRANCE)).slice(-5);
  assert.deepEqual(
    sliders.map((c) => [c.label, c.min, c.max, c.step]),
    [
      ['Orbit Center (X)', -10, 10, 0.1],
      ['Orbit Center (Y)', -10, 10, 0.1],
      ['Post-Orbit Radius', 0.1, 10, 0.1],
      ['Post-Orbit Speed', 0.1, 5, 0.1],
      ['Post-Orbit Phase', -6.2832, 6.2832, 0.01],
    ],
  );
  await set(ctx.page, ENTRANCE, 'Post-Orbit Radius', 3);
  await set(ctx.page, ENTRANCE, 'Orbit After Entrance', false);
  assert.equal((await labelsIn(ctx.page, ENTRANCE)).at(-1), 'Orbit After Entrance');
  assert.equal((await layer(ctx.page)).containerAnimation.postOrbit.radius, 3);
  assert.deepEqual(await calls(ctx.page), ['rebuild', 'updateLayersGUI', 'rebuild', 'rebuild', 'updateLayersGUI']);
});

test('a circle adds the chosen kind of layer; the choice returns to Ring', async () => {
  await load(ctx.page, circleWith([]), 'arcanix-1');
  const choice = await control(ctx.page, C, 'Layer Type');
  assert.deepEqual([choice.value, choice.options], ['Ring', ['Ring', 'Shape', 'Text Pattern', 'Effect', 'Satellite Circle']]);
  await set(ctx.page, C, 'Layer Type', 'Satellite');
  await press(ctx.page, C, 'Add Layer');
  const circle = await layer(ctx.page);
  assert.equal(circle.children.length, 1);
  assert.match(circle.children[0].id, /^circle-set-/);
  assert.equal((await control(ctx.page, C, 'Layer Type')).value, 'Ring');
  await press(ctx.page, C, 'Add Layer');
  assert.equal((await layer(ctx.page)).children[1].type, 'Ring');
  assert.deepEqual(await calls(ctx.page), ['rebuild', 'updateLayersGUI', 'rebuild', 'updateLayersGUI']);
});

test('a nested circle has a delete button that removes it from its holding array', async () => {
  const config = circleWith([{ id: 'inner', type: 'Group', style: 'Container', displayName: 'inner', children: [] }]);
  await load(ctx.page, config, 'inner');
  assert.ok((await labelsIn(ctx.page, 'Arcanix: inner')).includes('Delete This Layer'));
  await press(ctx.page, 'Arcanix: inner', 'Delete This Layer');
  assert.deepEqual(await calls(ctx.page), ['remove:inner', 'rebuild', 'updateLayersGUI']);
  assert.deepEqual(ctx.page.errors, []);
});

test('choosing a preset fills the circle from it; the custom entry resets it', async () => {
  await load(ctx.page, circleWith([{ id: 'r', type: 'Ring', style: 'Band' }]), 'arcanix-1');
  const preset = await control(ctx.page, C, 'Circle Preset');
  assert.equal(preset.options[0], 'Custom');
  assert.equal(preset.options.length, 11);
  const key = await ctx.page.evaluate(() => {
    const select = [...document.querySelectorAll('select')].find((s) => s.options[0]?.textContent === 'Custom' && s.options.length === 11);
    return select.options[1].value;
  });
  assert.ok(key);
  await ctx.page.evaluate(() => {
    const select = [...document.querySelectorAll('select')].find((s) => s.options[0]?.textContent === 'Custom' && s.options.length === 11);
    select.selectedIndex = 1;
    select.dispatchEvent(new Event('change'));
    // The panel is redrawn after the event.
    return new Promise((done) => setTimeout(done, 0));
  });
  let circle = await layer(ctx.page);
  assert.notEqual(circle.presetKey, '');
  assert.notDeepEqual(circle.children.map((c) => c.id), ['r']);
  assert.deepEqual(await calls(ctx.page), ['rebuild', 'updateLayersGUI']);
  await set(ctx.page, C, 'Circle Preset', '');
  circle = await layer(ctx.page);
  assert.equal(circle.presetKey, '');
  assert.deepEqual(circle.children.map((c) => c.type), ['Ring', 'Shape', 'Rune']);
});
