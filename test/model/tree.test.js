import test from 'node:test';
import assert from 'node:assert/strict';
import {
  createBlankConfig,
  duplicateLayerInArray,
  flattenLayers,
  layerSubtreeContains,
  moveLayerDown,
  moveLayerUp,
  removeLayerById,
  setLayerDefaultsDependencies,
  suffixLayerIds,
} from '../../web/model/index.js';
import { installFakeDependencies } from './fake-dependencies.js';
import { chainDepth, chainLevel, nestedChain } from '../support/nested-chain.js';

function ids(layers) {
  return flattenLayers(layers).map((layer) => layer.id);
}

// Two circles: a [a1, a2, a3], b [b1 [b1x]].
function twoCircles() {
  return [
    { id: 'a', children: [{ id: 'a1' }, { id: 'a2' }, { id: 'a3' }] },
    { id: 'b', children: [{ id: 'b1', children: [{ id: 'b1x' }] }] },
  ];
}

test('listing a blank document gives the circle then its three children', () => {
  assert.deepEqual(ids(createBlankConfig('ja').layers), ['arcanix-1', 'ring-1', 'shape-1', 'text-1']);
});

test('listing is depth-first, shares the records and skips entries that are not records', () => {
  const layers = twoCircles();
  layers.splice(1, 0, null, 7, ['x'], 'text');
  layers[0].children.push(undefined);
  const list = flattenLayers(layers);
  assert.deepEqual(
    list.map((layer) => layer.id),
    ['a', 'a1', 'a2', 'a3', 'b', 'b1', 'b1x'],
  );
  assert.equal(list[0], layers[0]);
  for (const value of [undefined, null, {}, 'abc']) assert.deepEqual(flattenLayers(value), []);
});

test('a subtree contains its own id and the ids of all descendants', () => {
  const [, b] = twoCircles();
  const cases = [
    [b, 'b', true],
    [b, 'b1x', true],
    [b, 'a1', false],
    [b, '', false],
    [b, undefined, false],
    [null, 'b', false],
    [{ id: 'p', children: [null, { id: 'q' }] }, 'q', true],
  ];
  for (const [layer, id, expected] of cases) assert.equal(layerSubtreeContains(layer, id), expected);
});

test('moves swap a layer with its neighbour inside its own sibling array only', () => {
  const cases = [
    [moveLayerDown, 'a1', true, ['a', 'a2', 'a1', 'a3', 'b', 'b1', 'b1x']],
    [moveLayerUp, 'a3', true, ['a', 'a1', 'a3', 'a2', 'b', 'b1', 'b1x']],
    [moveLayerUp, 'a1', false, null],
    [moveLayerDown, 'a3', false, null],
    [moveLayerUp, 'b1', false, null],
    [moveLayerDown, 'b1x', false, null],
    [moveLayerUp, 'b', true, ['b', 'b1', 'b1x', 'a', 'a1', 'a2', 'a3']],
    [moveLayerDown, 'missing', false, null],
    [moveLayerUp, undefined, false, null],
  ];
  for (const [move, id, moved, expected] of cases) {
    const layers = twoCircles();
    const before = ids(layers);
    assert.equal(move(layers, id), moved, `${move.name} ${id}`);
    assert.deepEqual(ids(layers), expected ?? before, `${move.name} ${id}`);
  }
});

test('moves of a value that is not an array change nothing', () => {
  assert.equal(moveLayerUp(null, 'a'), false);
  assert.equal(moveLayerDown({ id: 'a' }, 'a'), false);
});

test('moves pass over a match that cannot move and search the children next', () => {
  // "x" at the front of the top level cannot move up; the "x" inside "p" can.
  const layers = [{ id: 'x' }, { id: 'p', children: [{ id: 'y' }, { id: 'x', tag: 'inner' }] }];
  assert.equal(moveLayerUp(layers, 'x'), true);
  assert.deepEqual(layers[1].children.map((layer) => layer.tag ?? layer.id), ['inner', 'y']);
  assert.equal(layers[0].id, 'x');
});

test('a move looks only at the first match within one array', () => {
  const layers = [{ id: 'q' }, { id: 'x', tag: 1 }, { id: 'x', tag: 2 }];
  assert.equal(moveLayerDown(layers, 'x'), true);
  assert.deepEqual(layers.map((layer) => layer.tag), [undefined, 2, 1]);
  const front = [{ id: 'x', tag: 1 }, { id: 'q' }, { id: 'x', tag: 2 }];
  assert.equal(moveLayerUp(front, 'x'), false);
});

test('moves step over entries that are not records', () => {
  const layers = [null, { id: 'a', children: [3, { id: 'b' }] }];
  assert.equal(moveLayerUp(layers, 'b'), true);
  assert.deepEqual(layers[1].children, [{ id: 'b' }, 3]);
});

test('suffixing ids reaches every descendant and leaves records without id alone', () => {
  const layer = { id: 'p', children: [{ id: 'c', children: [{ name: 'no id' }, { id: '' }] }] };
  suffixLayerIds(layer, '_s');
  assert.deepEqual(layer, {
    id: 'p_s',
    children: [{ id: 'c_s', children: [{ name: 'no id' }, { id: '' }] }],
  });
});

test('a duplicate is a deep copy right after its source with a suffix on every id', () => {
  setLayerDefaultsDependencies(null);
  const layers = twoCircles();
  layers[1].displayName = 'Second';
  assert.equal(duplicateLayerInArray(layers, 'b'), true);
  const copy = layers[2];
  const suffix = copy.id.slice(1);
  assert.match(suffix, /^_copy_[0-9a-z]{4}$/);
  assert.deepEqual(ids([copy]), ['b', 'b1', 'b1x'].map((id) => id + suffix));
  assert.equal(copy.displayName, 'Second');
  copy.children[0].children[0].tag = 'edited';
  assert.equal(layers[1].children[0].children[0].tag, undefined);
});

test('the copy suffix is made of the last four base-36 digits of the time', (t) => {
  setLayerDefaultsDependencies(null);
  t.mock.method(Date, 'now', () => 1765795200123);
  const expected = `_copy_${(1765795200123).toString(36).slice(-4)}`;
  const layers = [{ id: 'a' }];
  duplicateLayerInArray(layers, 'a');
  assert.equal(layers[1].id, `a${expected}`);
});

test('a duplicate in the same millisecond as another takes the next free suffix', (t) => {
  const now = 36 ** 4 * 7 + 35; // last four base-36 digits "000z"
  t.mock.method(Date, 'now', () => now);
  const layers = [{ id: 'a', children: [{ id: 'k' }] }, { id: 'b' }];
  installFakeDependencies({ layers });
  duplicateLayerInArray(layers, 'a');
  duplicateLayerInArray(layers, 'a');
  duplicateLayerInArray(layers, 'b');
  assert.deepEqual(ids(layers), [
    'a',
    'k',
    'a_copy_0010',
    'k_copy_0010',
    'a_copy_000z',
    'k_copy_000z',
    'b',
    'b_copy_000z',
  ]);
});

test('a copy inside a circle does not repeat an id used elsewhere in the document', (t) => {
  t.mock.method(Date, 'now', () => 36 ** 4 + 1); // "0001"
  const circleA = { id: 'A', children: [{ id: 'r' }] };
  const circleB = { id: 'B', children: [{ id: 'r' }, { id: 'r_copy_0001' }] };
  installFakeDependencies({ layers: [circleA, circleB] });
  duplicateLayerInArray(circleA.children, 'r');
  assert.deepEqual(ids(circleA.children), ['r', 'r_copy_0002']);
});

test('an explicit suffix is used as given', () => {
  const layers = [{ id: 'a' }, { id: 'a_x' }];
  assert.equal(duplicateLayerInArray(layers, 'a', '_x'), true);
  assert.deepEqual(ids(layers), ['a', 'a_x', 'a_x']);
});

test('duplication searches the whole array before the children and acts on the first match', () => {
  const layers = [{ id: 'p', children: [{ id: 'x', tag: 'inner' }] }, { id: 'x', tag: 'outer' }];
  assert.equal(duplicateLayerInArray(layers, 'x', '_c'), true);
  assert.deepEqual(layers.map((layer) => layer.tag), [undefined, 'outer', 'outer']);
  assert.equal(layers[0].children.length, 1);
  assert.equal(duplicateLayerInArray(layers, 'nothing', '_c'), false);
  assert.equal(duplicateLayerInArray('layers', 'x', '_c'), false);
  assert.equal(duplicateLayerInArray([null, { id: 'q', children: [5, { id: 'z' }] }], 'z', '_c'), true);
});

test('removal corrects the selection when the selected layer goes with it', () => {
  const cases = [
    ['a2', 'a2', null],
    ['b', 'b1x', null],
    ['a1', 'b1', 'b1'],
    ['a', null, null],
  ];
  for (const [id, selected, next] of cases) {
    const layers = twoCircles();
    const result = removeLayerById(layers, id, selected);
    assert.deepEqual(result, { removed: true, nextSelectedLayerId: next }, `${id} / ${selected}`);
    assert.equal(layerSubtreeContains({ children: layers }, id), false);
  }
});

test('removing an id that is not in the tree changes nothing', () => {
  const layers = twoCircles();
  assert.deepEqual(removeLayerById(layers, 'zz', 'a1'), { removed: false, nextSelectedLayerId: 'a1' });
  assert.deepEqual(removeLayerById(layers, undefined, 'a1'), { removed: false, nextSelectedLayerId: 'a1' });
  assert.deepEqual(ids(layers), ids(twoCircles()));
  assert.deepEqual(removeLayerById(null, 'a', 'a'), { removed: false, nextSelectedLayerId: 'a' });
});

test('removal takes the first match in depth-first pre-order and skips non-records', () => {
  const layers = [null, { id: 'p', children: [7, { id: 'x', tag: 'inner' }] }, { id: 'x', tag: 'outer' }];
  assert.equal(removeLayerById(layers, 'x', null).removed, true);
  assert.deepEqual(layers[1].children, [7]);
  assert.equal(layers[2].tag, 'outer');
});

// Deeper than the call stack reaches: every tree operation walks without recursion.
const DEEP = 100000;

test('tree operations reach every level of a chain deeper than the call stack', () => {
  const chain = nestedChain(DEEP);
  const layers = [chain];
  const listed = flattenLayers(layers);
  assert.equal(listed.length, DEEP);
  assert.equal(listed.at(-1).id, `c${DEEP}`);
  assert.equal(layerSubtreeContains(chain, `c${DEEP}`), true);
  assert.equal(layerSubtreeContains(chain, 'absent'), false);

  const holder = chainLevel(chain, DEEP - 1);
  holder.children.push({ id: 'sibling' });
  assert.equal(moveLayerDown(layers, `c${DEEP}`), true);
  assert.deepEqual(holder.children.map((c) => c.id), ['sibling', `c${DEEP}`]);
  assert.equal(moveLayerUp(layers, `c${DEEP}`), true);
  assert.deepEqual(holder.children.map((c) => c.id), [`c${DEEP}`, 'sibling']);

  assert.equal(duplicateLayerInArray(layers, 'sibling', '_copy_zzzz'), true);
  assert.deepEqual(holder.children.map((c) => c.id), [`c${DEEP}`, 'sibling', 'sibling_copy_zzzz']);

  const removal = removeLayerById(layers, 'sibling_copy_zzzz', `c${DEEP}`);
  assert.deepEqual(removal, { removed: true, nextSelectedLayerId: `c${DEEP}` });
  assert.deepEqual(removeLayerById(layers, `c${DEEP - 1}`, `c${DEEP}`), { removed: true, nextSelectedLayerId: null });
  assert.equal(chainDepth(chain), DEEP - 2);

  const top = { id: 'top', children: [nestedChain(DEEP)] };
  suffixLayerIds(top, '_s');
  assert.equal(chainLevel(top.children[0], DEEP).id, `c${DEEP}_s`);
});
