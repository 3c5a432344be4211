// The main panel's tree helpers: finding the array that holds a layer, and removing a layer
// with its effect on the selection and on the stored folder states.
import test from 'node:test';
import assert from 'node:assert/strict';
import { findParentArray, removeLayerFromArray, setMainPanelDependencies } from '../../web/editor/main-panel.js';
import { layerFolderOpenState } from '../../web/editor/folder-state.js';
import { chainLevel, nestedChain } from '../support/nested-chain.js';

function sampleDocument() {
  return {
    layers: [
      {
        id: 'arcanix-1',
        children: [
          { id: 'ring-1', children: [{ id: 'fx-1' }] },
          { id: 'shape-1' },
        ],
      },
      { id: 'arcanix-2', children: [{ id: 'ring-1' }] },
    ],
  };
}

function useState(selected) {
  const state = { config: sampleDocument(), _selectedLayerId: selected };
  setMainPanelDependencies({ state, viewer: null, clearStaleSelection: () => {} });
  return state;
}

test('the holding array is the first match, depth first, at any depth', () => {
  const { layers } = sampleDocument();
  assert.equal(findParentArray('arcanix-2', layers), layers);
  assert.equal(findParentArray('ring-1', layers), layers[0].children, 'the first ring-1 wins');
  assert.equal(findParentArray('fx-1', layers), layers[0].children[0].children);
  assert.equal(findParentArray('missing', layers), null);
  assert.equal(findParentArray('x', null), null);
});

test('removing a layer clears a selection inside it and keeps any other', () => {
  const cases = [
    { remove: 'ring-1', selected: 'fx-1', next: null },
    { remove: 'ring-1', selected: 'ring-1', next: null },
    { remove: 'ring-1', selected: 'shape-1', next: 'shape-1' },
    { remove: 'arcanix-1', selected: 'shape-1', next: null },
  ];
  for (const { remove, selected, next } of cases) {
    const state = useState(selected);
    assert.equal(removeLayerFromArray(state.config.layers, remove), true);
    assert.equal(state._selectedLayerId, next, `${remove} with ${selected} selected`);
  }
});

test('a removal prunes the folder states of layers that are gone and of nested layers selected alone', () => {
  const state = useState(null);
  for (const key of Object.keys(layerFolderOpenState)) delete layerFolderOpenState[key];
  Object.assign(layerFolderOpenState, {
    'layers/arcanix-1': true,
    'layers/arcanix-1/children/ring-1/animation': true,
    'layers/fx-1': true,
    'layers/arcanix-2/children/ring-1': true,
  });
  removeLayerFromArray(state.config.layers, 'arcanix-2');
  assert.deepEqual(Object.keys(layerFolderOpenState).sort(), [
    'layers/arcanix-1',
    'layers/arcanix-1/children/ring-1/animation',
  ]);
});

test('removing an id the array does not hold answers false and changes nothing', () => {
  const state = useState('fx-1');
  layerFolderOpenState['layers/fx-1'] = true;
  const before = JSON.stringify(state.config);
  assert.equal(removeLayerFromArray(state.config.layers[1].children, 'fx-1'), false);
  assert.equal(JSON.stringify(state.config), before);
  assert.equal(state._selectedLayerId, 'fx-1');
  assert.equal(layerFolderOpenState['layers/fx-1'], true);
});

test('the holding array and a removal are found at any depth of a chain deeper than the call stack', () => {
  const chain = nestedChain(100000);
  const state = { config: { layers: [chain] }, _selectedLayerId: 'c100000' };
  setMainPanelDependencies({ state, viewer: null, clearStaleSelection: () => {} });
  const holder = chainLevel(chain, 99999);
  assert.equal(findParentArray('c100000', state.config.layers), holder.children);
  assert.equal(removeLayerFromArray(state.config.layers, 'c100000'), true);
  assert.equal(state._selectedLayerId, null);
  assert.deepEqual(holder.children, []);
});
