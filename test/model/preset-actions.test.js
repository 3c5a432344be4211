import test from 'node:test';
import assert from 'node:assert/strict';
import {
  BUILTIN_PRESETS,
  applyPresetToContainer,
  createArcanixContainer,
  createBlankConfig,
  createDefaultContainerAnimation,
  containerFromPreset,
  flattenLayers,
  getPresetDisplayName,
  getPresetNameMap,
  getPresetOptions,
  resetContainerToCustom,
} from '../../web/model/index.js';
import { installFakeDependencies } from './fake-dependencies.js';

const REFRESH = ['rebuild', 'updateLayersGUI'];

test('the preset selector offers custom first, then the presets in the interface language', () => {
  installFakeDependencies(createBlankConfig('ja'), { language: 'ja' });
  assert.deepEqual(Object.entries(getPresetOptions()), [
    ['カスタム', ''],
    ['正統派アルカニクス', 'classic'],
    ['ルーン円環', 'runic'],
    ['悪魔召喚', 'demonic'],
    ['極大魔法', 'grand'],
    ['天体観測', 'celestial'],
    ['時空アルカニクス', 'chrono'],
    ['サイバー召喚陣', 'cyber'],
    ['開花アルカニクス', 'bloom'],
    ['ケルト聖域', 'celtic'],
    ['高密度曼荼羅', 'dense'],
  ]);
  const { record } = installFakeDependencies(createBlankConfig('en'), { language: 'en' });
  record.t = (key) => (key === 'circlePresetCustom' ? 'Custom' : key);
  assert.deepEqual(Object.keys(getPresetOptions()), [
    'Custom',
    'Classic',
    'Runic',
    'Demonic',
    'Grand Spell',
    'Celestial',
    'Chrono',
    'Cyber',
    'Bloom',
    'Celtic',
    'Dense',
  ]);
  assert.equal(getPresetNameMap()['Grand Spell'], 'grand');
});

test('a preset name falls back to its name in other languages, and an unknown key to itself', () => {
  installFakeDependencies(createBlankConfig('ja'), { language: 'fr' });
  assert.equal(getPresetDisplayName('grand'), 'Grand Spell');
  for (const key of ['nothing', 'constructor', '__proto__', '']) {
    assert.equal(getPresetDisplayName(key), key);
  }
});

test('a circle made from a preset holds the preset layers and theme under the given number', () => {
  const circle = containerFromPreset('grand', 3);
  assert.deepEqual(Object.keys(circle), Object.keys(createArcanixContainer(1, [])));
  assert.equal(circle.id, 'arcanix-3');
  assert.equal(circle.presetKey, 'grand');
  assert.deepEqual(
    [circle.baseColor, circle.subColor, circle.radius, circle.intensity],
    ['#ffcc33', '#ff9900', 1.7, 1.5],
  );
  assert.equal(circle.children.length, 6);
  assert.equal(flattenLayers(circle.children).length, 8);
  circle.children[0].params.radius = 2; // a copy, free to edit
  assert.equal(containerFromPreset('grand', 3).children[0].params.radius, 1.7);
});

test('an unknown preset key gives an empty circle', () => {
  for (const key of ['', 'nothing', 'constructor', '__proto__', undefined]) {
    assert.equal(
      JSON.stringify(containerFromPreset(key, 4)),
      JSON.stringify(createArcanixContainer(4, [])),
      String(key),
    );
  }
});

function movedCircle() {
  const circle = createArcanixContainer(2, []);
  Object.assign(circle, { positionX: 1, positionY: -2, positionZ: 3, _colorTheme: 'fire' });
  circle.displayName = 'Mine';
  circle.containerAnimation.type = 'rise';
  circle.circleBackground.enabled = true;
  circle.visible = false;
  return circle;
}

test('applying a preset fills theme and layers and leaves placement, entrance and background', () => {
  const config = createBlankConfig('ja');
  const circle = movedCircle();
  config.layers.push(circle);
  const { calls } = installFakeDependencies(config);
  applyPresetToContainer(circle, 'grand');
  assert.deepEqual(calls, REFRESH);
  assert.equal(circle.presetKey, 'grand');
  assert.equal(circle.radius, 1.7);
  assert.equal(circle.children.length, 6);
  assert.deepEqual(
    circle.children[4].children.map((child) => child.id),
    ['satellite-runes', 'satellite-shape'],
  );
  assert.deepEqual(
    [circle.id, circle.displayName, circle.visible, circle.positionX, circle.positionY, circle.positionZ],
    ['arcanix-2', 'Mine', false, 1, -2, 3],
  );
  assert.equal(circle.containerAnimation.type, 'rise');
  assert.equal(circle.circleBackground.enabled, true);
  assert.equal(circle._colorTheme, 'fire');
  assert.equal(circle.baseColor, '#ffcc33');

  applyPresetToContainer(circle, 'classic');
  assert.equal(circle.radius, 1.5);
  assert.equal(circle.children.length, 10);
  assert.equal(circle.children[0].id, 'classic-outer-ornate');
});

test('an applied preset keeps its layers exactly as the preset gives them, unfilled', () => {
  const config = createBlankConfig('ja');
  installFakeDependencies(config);
  const circle = config.layers[0];
  applyPresetToContainer(circle, 'celestial');
  const applied = flattenLayers(circle.children);
  const original = flattenLayers(BUILTIN_PRESETS.celestial.layers);
  assert.equal(JSON.stringify(applied), JSON.stringify(original));
  assert.deepEqual(applied[0].animation, { rotateSpeed: 0.03 });
  assert.equal('pulseEnabled' in applied[0].animation, false);
  assert.notEqual(applied[0], original[0]);
});

test('applying a preset to a non-circle or with an unknown key does nothing', () => {
  const { calls } = installFakeDependencies(createBlankConfig('ja'));
  const ring = { id: 'r', type: 'Ring', style: 'Band', children: [] };
  applyPresetToContainer(ring, 'classic');
  assert.deepEqual(ring.children, []);
  const circle = createArcanixContainer(1, []);
  const text = JSON.stringify(circle);
  for (const key of ['nothing', 'constructor', '', '__proto__']) applyPresetToContainer(circle, key);
  assert.equal(JSON.stringify(circle), text);
  assert.deepEqual(calls, []);
});

test('a preset keeps its ids unless they are already used elsewhere in the document', (t) => {
  t.mock.method(Date, 'now', () => 36 ** 4 * 3 + 10); // last four digits "000a"
  const config = { layers: [createArcanixContainer(1, []), createArcanixContainer(2, [])] };
  installFakeDependencies(config);
  const [first, second] = config.layers;
  applyPresetToContainer(first, 'cyber');
  applyPresetToContainer(first, 'cyber'); // its own old layers do not count
  assert.equal(first.children[0].id, 'cyber-outer-double');
  applyPresetToContainer(second, 'cyber');
  assert.deepEqual(
    flattenLayers(second.children).map((layer) => layer.id).slice(4, 6),
    ['cyber-satellite-nodes_copy_000a', 'cyber-satellite-ring_copy_000a'],
  );
  const all = flattenLayers(config.layers).map((layer) => layer.id);
  assert.equal(new Set(all).size, all.length);
});

test('a third copy of a preset in the same millisecond takes the next free suffix', (t) => {
  t.mock.method(Date, 'now', () => 36 ** 4 * 3 + 10);
  const config = { layers: [1, 2, 3].map((n) => createArcanixContainer(n, [])) };
  installFakeDependencies(config);
  for (const circle of config.layers) applyPresetToContainer(circle, 'bloom');
  assert.deepEqual(
    config.layers.map((circle) => circle.children[0].id),
    ['bloom-outer-ring', 'bloom-outer-ring_copy_000a', 'bloom-outer-ring_copy_000b'],
  );
});

test('resetting to custom restores the defaults and three new layers numbered past the tree', () => {
  const config = createBlankConfig('ja');
  const circle = config.layers[0];
  const { calls } = installFakeDependencies(config);
  applyPresetToContainer(circle, 'classic');
  Object.assign(circle, { positionX: 2, positionZ: 1, _colorTheme: 'ice', displayName: 'Kept' });
  circle.containerAnimation.type = 'drop';
  circle.circleBackground.opacity = 0.9;
  calls.length = 0;
  resetContainerToCustom(circle);
  assert.deepEqual(calls, REFRESH);
  assert.deepEqual(
    circle.children.map((child) => child.id),
    ['ring-12', 'shape-12', 'text-12'],
  );
  assert.deepEqual(
    [circle.presetKey, circle.baseColor, circle.subColor, circle.opacity, circle.radius, circle.speed],
    ['', '#00ffff', '#ff00ff', 1, 1.5, 1],
  );
  assert.deepEqual([circle.intensity, circle.positionX, circle.positionY, circle.positionZ], [1.5, 0, 0, 0]);
  assert.deepEqual(circle.containerAnimation, createDefaultContainerAnimation());
  assert.equal(circle.circleBackground.opacity, 0.9);
  assert.equal(circle._colorTheme, 'ice');
  assert.equal(circle.displayName, 'Kept');
});

test('resetting in a blank document numbers the new layers 5', () => {
  const config = createBlankConfig('ja');
  installFakeDependencies(config);
  resetContainerToCustom(config.layers[0]);
  assert.deepEqual(
    config.layers[0].children.map((child) => child.id),
    ['ring-5', 'shape-5', 'text-5'],
  );
});

test('resetting makes its layers through the dependency record', () => {
  const config = createBlankConfig('ja');
  const { record, calls } = installFakeDependencies(config);
  const kinds = [];
  record.createDefaultLayer = (kind) => {
    kinds.push(kind);
    return { id: `fake-${kind}` };
  };
  resetContainerToCustom(config.layers[0]);
  assert.deepEqual(kinds, ['Ring', 'Shape', 'Text']);
  assert.deepEqual(config.layers[0].children, [{ id: 'fake-Ring' }, { id: 'fake-Shape' }, { id: 'fake-Text' }]);
  resetContainerToCustom({ type: 'Ring' });
  assert.deepEqual(calls, REFRESH);
});
