import test from 'node:test';
import assert from 'node:assert/strict';
import { setParamPanelDependencies } from '../../web/editor/param-dependencies.js';
import {
  addLayerKindOptions,
  entranceVisibility,
  getColorRoleOptions,
  getColorThemeOptions,
} from '../../web/editor/folder-options.js';
import { createTextDictionary, lookupText } from '../../web/editor/text-dictionary.js';

const dictionary = createTextDictionary();
const inLanguage = (language) => (key) => lookupText(dictionary, language, key);

test('theme options run from custom to cosmic, labelled in the current language', () => {
  setParamPanelDependencies({ t: inLanguage('en') });
  assert.deepEqual(Object.entries(getColorThemeOptions()), [
    ['Custom', 'custom'],
    ['Fire', 'fire'],
    ['Ice', 'ice'],
    ['Dark', 'dark'],
    ['Holy', 'holy'],
    ['Poison', 'poison'],
    ['Gold', 'gold'],
    ['Blood', 'blood'],
    ['Forest', 'forest'],
    ['Storm', 'storm'],
    ['Cosmic', 'cosmic'],
  ]);
  setParamPanelDependencies({ t: inLanguage('ja') });
  const ja = getColorThemeOptions();
  assert.equal(Object.keys(ja).length, 11, 'every Japanese label is distinct');
  assert.equal(ja[lookupText(dictionary, 'ja', 'colorThemeFire')], 'fire');
});

test('role options are main then sub, and each call gives a fresh map', () => {
  setParamPanelDependencies({ t: inLanguage('en') });
  const first = getColorRoleOptions();
  assert.deepEqual(Object.entries(first), [
    ['Main', 'main'],
    ['Sub', 'sub'],
  ]);
  first.Main = 'changed';
  assert.equal(getColorRoleOptions().Main, 'main');
});

test('the satellite circle is offered only where asked for', () => {
  setParamPanelDependencies({ t: inLanguage('en') });
  assert.deepEqual(Object.values(addLayerKindOptions(true)), ['Ring', 'Shape', 'Rune', 'Effect', 'Satellite']);
  assert.deepEqual(Object.values(addLayerKindOptions(false)), ['Ring', 'Shape', 'Rune', 'Effect']);
});

test('entrance types decide which controls show', () => {
  const cases = [
    ['none', { distance: false, timed: false, start: false, orbit: false }],
    ['rise', { distance: true, timed: true, start: false, orbit: false }],
    ['drop', { distance: true, timed: true, start: false, orbit: false }],
    ['slideLeft', { distance: true, timed: true, start: false, orbit: false }],
    ['slideRight', { distance: true, timed: true, start: false, orbit: false }],
    ['fadeIn', { distance: false, timed: true, start: false, orbit: false }],
    ['drawOn', { distance: false, timed: true, start: false, orbit: false }],
    ['deploy', { distance: false, timed: true, start: true, orbit: false }],
    ['orbit', { distance: false, timed: false, start: false, orbit: true }],
  ];
  for (const [type, expected] of cases) assert.deepEqual(entranceVisibility(type), expected, type);
});

test('builders fail before the dependencies are handed over', () => {
  setParamPanelDependencies(null);
  assert.throws(() => getColorRoleOptions(), /parameter panel dependencies are not set/);
});
