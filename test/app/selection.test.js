import test from 'node:test';
import assert from 'node:assert/strict';
import { clearStaleSelection } from '../../web/app/selection.js';

const config = {
  layers: [{ id: 'arcanix-1', type: 'Group', style: 'Container', children: [{ id: 'ring-1', children: [{ id: 'deep' }] }] }],
};

test('a selection is kept when its layer exists at any depth and dropped otherwise', () => {
  const cases = [
    ['arcanix-1', 'arcanix-1'],
    ['ring-1', 'ring-1'],
    ['deep', 'deep'],
    ['gone', null],
    [null, null],
  ];
  for (const [selected, expected] of cases) {
    const state = { config, _selectedLayerId: selected };
    clearStaleSelection(state);
    assert.equal(state._selectedLayerId, expected, String(selected));
  }
});

test('a document without layers drops any selection', () => {
  const state = { config: { layers: null }, _selectedLayerId: 'arcanix-1' };
  clearStaleSelection(state);
  assert.equal(state._selectedLayerId, null);
});
