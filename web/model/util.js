// Small predicates shared by the model modules.
import { jsonCopy } from './json-text.js';

// A record is a plain JSON object: arrays and null are not records.
export function isRecord(value) {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

// "Not a number" throughout the model: wrong type, NaN or ±Infinity.
export function isFiniteNumber(value) {
  return typeof value === 'number' && Number.isFinite(value);
}

export function isNonEmptyText(value) {
  return typeof value === 'string' && value !== '';
}

// Ids of layers are compared exactly; an absent or empty id matches nothing.
export function isUsableId(id) {
  return id !== undefined && id !== null && id !== '';
}

// Through JSON text, at any depth.
export function deepCopy(value) {
  return jsonCopy(value);
}

export function hasOwnKey(table, key) {
  return typeof key === 'string' && Object.hasOwn(table, key);
}
