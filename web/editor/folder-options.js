// Option maps of the layer and circle folders, label → value, built afresh with the
// texts of the current language.
import { paramPanel } from './param-dependencies.js';

function optionMap(pairs) {
  const { t } = paramPanel();
  const map = {};
  for (const [key, value] of pairs) map[t(key)] = value;
  return map;
}

export function getColorThemeOptions() {
  return optionMap([
    ['colorThemeCustom', 'custom'],
    ['colorThemeFire', 'fire'],
    ['colorThemeIce', 'ice'],
    ['colorThemeDark', 'dark'],
    ['colorThemeHoly', 'holy'],
    ['colorThemePoison', 'poison'],
    ['colorThemeGold', 'gold'],
    ['colorThemeBlood', 'blood'],
    ['colorThemeForest', 'forest'],
    ['colorThemeStorm', 'storm'],
    ['colorThemeCosmic', 'cosmic'],
  ]);
}

export function getColorRoleOptions() {
  return optionMap([
    ['layerRoleMain', 'main'],
    ['layerRoleSub', 'sub'],
  ]);
}

export function containerAnimationTypeOptions() {
  return optionMap([
    ['containerAnimTypeNone', 'none'],
    ['containerAnimTypeFadeIn', 'fadeIn'],
    ['containerAnimTypeDrawOn', 'drawOn'],
    ['containerAnimTypeRise', 'rise'],
    ['containerAnimTypeDrop', 'drop'],
    ['containerAnimTypeSlideLeft', 'slideLeft'],
    ['containerAnimTypeSlideRight', 'slideRight'],
    ['containerAnimTypeDeploy', 'deploy'],
    ['containerAnimTypeOrbit', 'orbit'],
  ]);
}

export function containerAnimationEasingOptions() {
  return optionMap([
    ['containerAnimEasingLinear', 'linear'],
    ['containerAnimEasingEaseOut', 'easeOut'],
    ['containerAnimEasingEaseIn', 'easeIn'],
    ['containerAnimEasingEaseInOut', 'easeInOut'],
  ]);
}

const LAYER_KIND_PAIRS = [
  ['layerTypeRing', 'Ring'],
  ['layerTypeShape', 'Shape'],
  ['layerTypeRune', 'Rune'],
  ['layerTypeEffect', 'Effect'],
];

// The satellite circle is offered in a circle's folder only.
export function addLayerKindOptions(withSatellite) {
  const pairs = withSatellite ? [...LAYER_KIND_PAIRS, ['layerTypeSatellite', 'Satellite']] : LAYER_KIND_PAIRS;
  return optionMap(pairs);
}

const ENTRANCE_TYPES = ['fadeIn', 'drawOn', 'rise', 'drop', 'slideLeft', 'slideRight', 'deploy', 'orbit'];

// The entrance the assembler runs for a stored type: an absent or unknown one runs none.
export function effectiveEntranceType(type) {
  return ENTRANCE_TYPES.includes(type) ? type : 'none';
}

// Which entrance controls a stored type shows, judged by the entrance it runs.
export function entranceVisibility(storedType) {
  const type = effectiveEntranceType(storedType);
  const moving = type === 'rise' || type === 'drop' || type === 'slideLeft' || type === 'slideRight';
  const timed = type !== 'none' && type !== 'orbit';
  return { distance: moving, timed, start: type === 'deploy', orbit: type === 'orbit' };
}
