import test from 'node:test';
import assert from 'node:assert/strict';
import * as model from '../../web/model/index.js';

const FUNCTIONS = [
  'setLayerDefaultsDependencies',
  'createDefaultAnimation',
  'normalizeAnimation',
  'isArcanixLayer',
  'getArcanixDisplayName',
  'createDefaultChildLayers',
  'createBlankConfig',
  'createArcanixContainer',
  'normalizeArcanixContainer',
  'normalizeConfigArcanixs',
  'createDefaultLayer',
  'createSatelliteLayer',
  'applyRingStyleDefaults',
  'applyShapeStyleDefaults',
  'applyRuneStyleDefaults',
  'applyEffectStyleDefaults',
  'maxStarStep',
  'clampStarStep',
  'normalizeStarParams',
  'getPresetDisplayName',
  'getPresetNameMap',
  'getPresetOptions',
  'containerFromPreset',
  'applyPresetToContainer',
  'resetContainerToCustom',
  'flattenLayers',
  'layerSubtreeContains',
  'moveLayerUp',
  'moveLayerDown',
  'suffixLayerIds',
  'duplicateLayerInArray',
  'removeLayerById',
  'nextArcanixNumber',
  'addTopLevelLayer',
  'addLayerToContainer',
  'addArcanix',
  'stackVertically',
  'replayIntro',
];

test('the model offers every operation and table its users call by name', () => {
  for (const name of FUNCTIONS) assert.equal(typeof model[name], 'function', name);
  for (const name of ['BASE_PRESET', 'BUILTIN_PRESETS', 'COLOR_THEMES']) {
    assert.equal(typeof model[name], 'object', name);
  }
});
