import test from 'node:test';
import assert from 'node:assert/strict';
import { createState } from '../../web/app/state.js';

test('the state starts with the documented values, in field order', () => {
  const config = { name: 'x', layers: [] };
  const addArcanix = () => {};
  const state = createState({ language: 'en', config, developerMode: true, actions: { addArcanix } });
  assert.deepEqual(Object.keys(state), [
    'language',
    'config',
    'addArcanix',
    'pngResolution',
    'pngTransparentBackground',
    'pngVisibilityBoost',
    'pngBoostOpacityScale',
    'pngBoostMinOpacity',
    'pngBoostAdditiveCap',
    'pngFrameCount',
    'pngDuration',
    'dragMode',
    'stackSpacing',
    'developerMode',
    '_activeLibraryId',
    '_selectedLayerId',
    '_selectedLayerRecord',
  ]);
  assert.equal(state.config, config);
  assert.equal(state.addArcanix, addArcanix);
  assert.deepEqual(
    [state.pngResolution, state.pngTransparentBackground, state.pngVisibilityBoost, state.pngBoostOpacityScale],
    [1024, true, 'none', 1.35],
  );
  assert.deepEqual([state.pngBoostMinOpacity, state.pngBoostAdditiveCap, state.pngFrameCount, state.pngDuration], [0.3, 0.8, 30, 4]);
  assert.deepEqual([state.dragMode, state.stackSpacing, state.developerMode], [false, 1.5, true]);
  assert.deepEqual([state._activeLibraryId, state._selectedLayerId, state._selectedLayerRecord], [null, null, null]);
});

test('every action field takes its place among the values', () => {
  const actions = Object.fromEntries(
    ['clearSavedData', 'exportGLB', 'replayIntro', 'exportJSON', 'stackVertically', 'importJSON', 'exportPNG', 'exportPNGSideView', 'exportTexture', 'addArcanix'].map(
      (name) => [name, () => name],
    ),
  );
  const keys = Object.keys(createState({ language: 'ja', config: {}, developerMode: false, actions }));
  assert.deepEqual(keys.slice(0, 9), [
    'language',
    'config',
    'exportGLB',
    'exportJSON',
    'importJSON',
    'exportPNG',
    'exportPNGSideView',
    'exportTexture',
    'addArcanix',
  ]);
  assert.deepEqual(keys.slice(17, 22), ['dragMode', 'stackSpacing', 'stackVertically', 'replayIntro', 'clearSavedData']);
});

test('developer mode is on only for a true flag', () => {
  for (const [flag, expected] of [
    [true, true],
    [false, false],
    [undefined, false],
    ['1', false],
  ]) {
    assert.equal(createState({ language: 'ja', config: {}, developerMode: flag }).developerMode, expected);
  }
});
