import test from 'node:test';
import assert from 'node:assert/strict';
import {
  addArcanix,
  addLayerToContainer,
  addTopLevelLayer,
  createArcanixContainer,
  createBlankConfig,
  duplicateLayerInArray,
  flattenLayers,
  nextArcanixNumber,
  replayIntro,
  setLayerDefaultsDependencies,
  stackVertically,
} from '../../web/model/index.js';
import { installFakeDependencies } from './fake-dependencies.js';

const REFRESH = ['rebuild', 'updateLayersGUI'];

function circles(...ids) {
  return ids.map((id) => ({ ...createArcanixContainer(1, []), id }));
}

test('the next circle number is one above the highest plain "arcanix-" number', () => {
  const cases = [
    [['arcanix-1', 'arcanix-2', 'arcanix-7', 'arcanix-9_copy_ab12'], 8],
    [['gate', 'arcanix-x', 'arcanix-', 'arcanix-1.5', 'arcanix--3'], 1],
    [['arcanix-007'], 8],
    [[], 1],
  ];
  for (const [containerIds, expected] of cases) {
    installFakeDependencies({ layers: circles(...containerIds) });
    assert.equal(nextArcanixNumber(), expected, containerIds.join());
  }
});

test('the next circle number ignores layers that are not circles at the top level', () => {
  const nested = { ...createArcanixContainer(40, []) };
  installFakeDependencies({
    layers: [{ id: 'arcanix-30', type: 'Ring', style: 'Band' }, { ...circles('arcanix-2')[0], children: [nested] }, null],
  });
  assert.equal(nextArcanixNumber(), 3);
  installFakeDependencies({ layers: 'none' });
  assert.equal(nextArcanixNumber(), 1);
});

test('adding a circle appends "arcanix-{n}" with three fresh children, then refreshes', () => {
  const config = createBlankConfig('ja');
  const { calls } = installFakeDependencies(config);
  addArcanix();
  assert.deepEqual(calls, REFRESH);
  assert.equal(config.layers.length, 2);
  const added = config.layers[1];
  assert.equal(added.id, 'arcanix-2');
  assert.equal(added.displayName, 'arcanix-2');
  assert.deepEqual([added.positionX, added.positionY, added.positionZ], [0, 0, 0]);
  assert.deepEqual(
    added.children.map((child) => child.id),
    ['ring-5', 'shape-5', 'text-5'],
  );
  assert.equal(added.children[2].type, 'Rune');
});

test('a duplicated circle does not count towards the next circle number', () => {
  const config = createBlankConfig('ja');
  installFakeDependencies(config);
  duplicateLayerInArray(config.layers, 'arcanix-1');
  assert.match(config.layers[1].id, /^arcanix-1_copy_[0-9a-z]{4}$/);
  assert.equal(nextArcanixNumber(), 2);
  addArcanix();
  assert.equal(config.layers[2].id, 'arcanix-2');
});

test('the layer actions read the document that is current at call time', () => {
  const { record, calls } = installFakeDependencies(createBlankConfig('ja'));
  const replacement = { layers: circles('arcanix-4') };
  record.state.config = replacement;
  addArcanix();
  assert.deepEqual(replacement.layers.map((layer) => layer.id), ['arcanix-4', 'arcanix-5']);
  record.rebuild = () => calls.push('new rebuild');
  replayIntro();
  assert.deepEqual(calls, [...REFRESH, 'new rebuild']);
});

test('appending at the top level repairs a missing layer array first', () => {
  const config = { layers: 'broken' };
  const { calls } = installFakeDependencies(config);
  const layer = { id: 'x' };
  addTopLevelLayer(layer);
  assert.deepEqual(config.layers, [layer]);
  assert.deepEqual(calls, REFRESH);
});

test('a layer is added only to a circle, whose children are repaired first', () => {
  const { calls } = installFakeDependencies(createBlankConfig('ja'));
  const ring = { id: 'r', type: 'Ring', style: 'Band', children: [] };
  addLayerToContainer(ring, { id: 'x' });
  assert.deepEqual(ring.children, []);
  assert.deepEqual(calls, []);

  const circle = { type: 'Group', style: 'Container', children: null };
  addLayerToContainer(circle, { id: 'x' });
  assert.deepEqual(circle.children, [{ id: 'x' }]);
  assert.deepEqual(calls, REFRESH);
});

test('stacking raises the circles by their index times the spacing', () => {
  const cases = [
    [1.5, [0, 1.5, 3]],
    [2, [0, 2, 4]],
    [-1, [0, -1, -2]],
    ['3', [0, 1.5, 3]],
    [NaN, [0, 1.5, 3]],
    [Infinity, [0, 1.5, 3]],
    [undefined, [0, 1.5, 3]],
  ];
  for (const [stackSpacing, heights] of cases) {
    const layers = circles('arcanix-1', 'arcanix-2', 'arcanix-3');
    layers[1].positionX = 4;
    layers.splice(1, 0, { id: 'loose', type: 'Ring' });
    const { calls } = installFakeDependencies({ layers }, { stackSpacing });
    stackVertically();
    const stacked = layers.filter((layer) => layer.type === 'Group');
    assert.deepEqual(stacked.map((layer) => layer.positionZ), heights, String(stackSpacing));
    assert.equal(stacked[1].positionX, 4);
    assert.equal('positionZ' in layers[1], false);
    assert.deepEqual(calls, REFRESH);
  }
});

test('stacking fewer than two circles does nothing and does not refresh', () => {
  for (const layers of [circles('arcanix-1'), [], 'none', [{ id: 'r', type: 'Ring', positionZ: 5 }]]) {
    const { calls } = installFakeDependencies({ layers });
    stackVertically();
    assert.deepEqual(calls, []);
  }
  const single = circles('arcanix-1');
  single[0].positionZ = 2;
  installFakeDependencies({ layers: single });
  stackVertically();
  assert.equal(single[0].positionZ, 2);
});

test('replaying the intro only rebuilds', () => {
  const config = createBlankConfig('ja');
  const text = JSON.stringify(config);
  const { calls } = installFakeDependencies(config);
  replayIntro();
  assert.deepEqual(calls, ['rebuild']);
  assert.equal(JSON.stringify(config), text);
});

test('adding a circle in a blank document gives ids that are all distinct', () => {
  const config = createBlankConfig('ja');
  installFakeDependencies(config);
  addArcanix();
  addArcanix();
  const all = flattenLayers(config.layers).map((layer) => layer.id);
  assert.equal(new Set(all).size, all.length);
});

test('an action before start-up wiring fails with a clear error', () => {
  setLayerDefaultsDependencies(null);
  assert.throws(() => replayIntro(), /layer defaults dependencies are not set/);
});

// 9007199254740992 + 1 is 9007199254740992 again as a float.
const hugeNumbers = [
  ['arcanix-9007199254740992', 'arcanix-9007199254740993'],
  ['arcanix-99999999999999999999', 'arcanix-100000000000000000000'],
  [`arcanix-${'9'.repeat(400)}`, `arcanix-1${'0'.repeat(400)}`],
];

for (const [highest, expected] of hugeNumbers) {
  test(`next to ${highest.slice(0, 30)} a new circle gets exactly the next number, and the one after it is new again`, () => {
    const config = { layers: circles('arcanix-3', highest) };
    installFakeDependencies(config);
    addArcanix();
    addArcanix();
    const ids = config.layers.map((layer) => layer.id);
    assert.equal(ids[2], expected);
    assert.equal(new Set(ids).size, ids.length);
  });
}

test('a new circle number skips an id that a nested layer already uses', () => {
  const nested = { ...createArcanixContainer(2, []) };
  installFakeDependencies({ layers: [{ ...circles('arcanix-1')[0], children: [nested] }] });
  assert.equal(nextArcanixNumber(), 3);
});

test('the three children of a new circle share one number that none of their kinds uses yet', () => {
  const config = createBlankConfig('ja');
  // Five records, so the count gives 6; "ring-6" is taken, "shape-6" and "text-6" are not.
  config.layers[0].children.push({ id: 'ring-6', type: 'Ring', style: 'Band' });
  installFakeDependencies(config);
  addArcanix();
  assert.deepEqual(config.layers[1].children.map((child) => child.id), ['ring-7', 'shape-7', 'text-7']);
});
