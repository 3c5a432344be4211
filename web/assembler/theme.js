import { Color } from 'three';
import { isNonEmptyString, isNumber } from './values.js';

const FALLBACK_THEME = { baseColor: '#00ffff', subColor: '#ff00ff', speed: 1, intensity: 1, opacity: 1, radius: 1.5 };
const COLOUR_FIELDS = ['baseColor', 'subColor'];
const NUMBER_FIELDS = ['speed', 'intensity', 'opacity', 'radius'];

// A layer's own values replace the inherited ones; they never multiply.
export function resolveLayerTheme(layer, parentTheme) {
  const parent = parentTheme ?? {};
  const theme = {};
  for (const field of COLOUR_FIELDS) {
    theme[field] = isNonEmptyString(parent[field]) ? parent[field] : FALLBACK_THEME[field];
    if (layer && isNonEmptyString(layer[field])) theme[field] = layer[field];
  }
  for (const field of NUMBER_FIELDS) {
    theme[field] = isNumber(parent[field]) ? parent[field] : FALLBACK_THEME[field];
    if (layer && isNumber(layer[field])) theme[field] = layer[field];
  }
  return theme;
}

export function resolveLayerColour(layer, theme) {
  let source = layer.role === 'sub' ? theme.subColor : theme.baseColor;
  if (layer.color !== undefined && layer.color !== null && layer.color !== '') source = layer.color;
  return new Color(source).multiplyScalar(Math.max(0, theme.intensity));
}
