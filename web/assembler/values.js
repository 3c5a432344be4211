// Readers for layer records, which are never normalised below the top level: every field may be
// absent, null or of the wrong kind, and each reader falls back to its own default.

export function isRecord(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

export function isNumber(value) {
  return typeof value === 'number' && !Number.isNaN(value);
}

export function recordOrNull(value) {
  return isRecord(value) ? value : null;
}

export function recordOrEmpty(value) {
  return isRecord(value) ? value : {};
}

export function numberOr(value, fallback) {
  return isNumber(value) ? value : fallback;
}

export function isNonEmptyString(value) {
  return typeof value === 'string' && value !== '';
}

export function clamp(value, lo, hi) {
  return Math.min(hi, Math.max(lo, value));
}
