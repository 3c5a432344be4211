// The folder open-state map: tagging folders, recording their states before a refresh and
// pruning keys of removed layers.
import test from 'node:test';
import assert from 'node:assert/strict';
import {
  applyFolderOpenState,
  captureFolderOpenState,
  collectLayerPaths,
  pruneFolderOpenState,
} from '../../web/editor/folder-state.js';
import { nestedChain } from '../support/nested-chain.js';

// A stand-in for a lil-gui folder: `children` lists controllers and folders, `_closed` its state.
function fakeFolder(children = [], closed = false) {
  return {
    children,
    _closed: closed,
    open(open = true) {
      this._closed = !open;
    },
    close() {
      this._closed = true;
    },
  };
}

const controller = () => ({ name: 'slider' });

test('a folder takes the stored state when the map has its key, else the default', () => {
  const cases = [
    { map: {}, fallback: undefined, open: false },
    { map: {}, fallback: true, open: true },
    { map: { k: true }, fallback: false, open: true },
    { map: { k: false }, fallback: true, open: false },
    { map: { k: 'yes' }, fallback: true, open: false },
  ];
  for (const { map, fallback, open } of cases) {
    const folder = fakeFolder([], !open);
    applyFolderOpenState(folder, map, 'k', fallback);
    assert.equal(folder._closed, !open, JSON.stringify({ map, fallback }));
    assert.equal(folder.__stateKey, 'k');
  }
});

test('an inherited property of the map does not count as a stored state', () => {
  const folder = fakeFolder([], false);
  applyFolderOpenState(folder, {}, 'toString');
  assert.equal(folder._closed, true);
});

test('missing folder, map or key leaves the folder untouched', () => {
  const folder = fakeFolder([], false);
  applyFolderOpenState(folder, {}, '');
  applyFolderOpenState(folder, null, 'k', false);
  applyFolderOpenState(null, {}, 'k');
  assert.equal(folder._closed, false);
  assert.equal(folder.__stateKey, undefined);
});

test('capturing walks nested folders and keeps keys of folders no longer shown', () => {
  const inner = fakeFolder([controller()], false);
  inner.__stateKey = 'layers/a/params';
  const untagged = fakeFolder([inner], false);
  const outer = fakeFolder([controller(), untagged], true);
  outer.__stateKey = 'layers/a';
  const byClass = {
    children: [],
    __stateKey: 'layers/a/repeat',
    domElement: { classList: { contains: (name) => name === 'closed' } },
  };
  const panel = fakeFolder([outer, byClass]);
  const map = { 'layers/b': true, 'layers/a': true };
  captureFolderOpenState(panel, map);
  assert.deepEqual(map, {
    'layers/b': true,
    'layers/a': false,
    'layers/a/params': true,
    'layers/a/repeat': false,
  });
});

const tree = [
  {
    id: 'arcanix-1',
    children: [
      { id: 'ring-1', children: [{ id: 'fx-1' }] },
      { id: '', children: [{ id: 'hidden-below-no-id' }] },
      { id: 'shape-1', children: [] },
    ],
  },
  'not a record',
  { id: 'arcanix-2' },
];

test('tree paths name nested layers only under their parents', () => {
  assert.deepEqual(
    [...collectLayerPaths(tree)].sort(),
    [
      'layers/arcanix-1',
      'layers/arcanix-1/children/ring-1',
      'layers/arcanix-1/children/ring-1/children/fx-1',
      'layers/arcanix-1/children/shape-1',
      'layers/arcanix-2',
    ],
  );
  assert.deepEqual([...collectLayerPaths([{ id: 'x' }], 'p')], ['p/x']);
});

test('pruning keeps tree paths and their sub-folders and drops the rest', () => {
  const map = {
    'layers/arcanix-1': true,
    'layers/arcanix-1/circleSettings/position': true,
    'layers/arcanix-1/children/ring-1': true,
    'layers/arcanix-1/children/ring-1/params': false,
    'layers/ring-1': true,
    'layers/ring-1/animation': true,
    'layers/arcanix-3': true,
    'layers/arcanix-10': true,
    'layers/arcanix-1x': true,
  };
  pruneFolderOpenState(map, tree);
  assert.deepEqual(Object.keys(map).sort(), [
    'layers/arcanix-1',
    'layers/arcanix-1/children/ring-1',
    'layers/arcanix-1/children/ring-1/params',
    'layers/arcanix-1/circleSettings/position',
  ]);
});

test('pruning without a map does nothing', () => {
  assert.doesNotThrow(() => pruneFolderOpenState(null, tree));
});

test('pruning copes with a chain deeper than the call stack', () => {
  const layers = [nestedChain(100000, (level) => ({ id: `${level}` }))];
  const map = { 'layers/1/children/2/params': true, 'layers/5': true, 'layers/1': false };
  pruneFolderOpenState(map, layers);
  assert.deepEqual(map, { 'layers/1/children/2/params': true, 'layers/1': false });
});
