// Argument helpers shared by the builders. Layer records reach the builders
// unnormalised (hand-edited or imported files), so every builder reads its
// arguments through these.

// A builder never walks more than this many steps in one loop; no editor
// slider comes near it, and a larger value can only come from a broken file.
export const MAX_LOOP_COUNT = 100000;

// null counts as absent wherever the builder has a default.
export function orDefault(value, fallback) {
  return value === undefined || value === null ? fallback : value;
}

// An options record that is missing, null or not a plain record counts as empty.
export function asOptions(options) {
  return options !== null && typeof options === 'object' && !Array.isArray(options) ? options : {};
}

// Guards a loop bound against values that would hang the page or exhaust
// memory (Infinity from `1e999` in a JSON file, absurdly large counts).
// An absent bound (undefined or null) runs no iteration, as a comparison with
// it would: -Infinity keeps both `k < n` and `k <= n` false, so the layer draws
// nothing while its children still draw. Returns the bound the loop compares against.
// `given` is the value as it came, named in the error where a clamp made NaN of it.
export function checkLoopBound(bound, builder, what, given = bound) {
  if (bound === undefined || bound === null) return -Infinity;
  const n = Number(bound);
  if (!Number.isFinite(n) || n > MAX_LOOP_COUNT) {
    throw new Error(
      `${builder}: ${what} must be a finite number no greater than ${MAX_LOOP_COUNT}, got ${String(given)}`,
    );
  }
  return n;
}
