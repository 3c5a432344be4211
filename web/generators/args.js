// Argument helpers shared by the builders. Layer records reach the builders
// unnormalised (hand-edited or imported files), so every builder reads its
// arguments through these.

// The most steps one loop of a builder may take: about ten times the largest count an editor
// slider sets (128 polygon sides; 120 glyphs, ticks or particles), so what the editor makes stays
// far inside while a count from a file cannot stall the page. It also holds a filled polygon's
// triangulation, which grows with the square of its corners, to milliseconds.
export const MAX_LOOP_COUNT = 1500;

// The spirograph's slider sets points per turn (up to 720) for all of its 50 turns; its limit is
// ten times that slider, 360,001 points at most, which the assembly's vertex budget also counts.
export const MAX_SPIROGRAPH_RESOLUTION = 7200;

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
export function checkLoopBound(bound, builder, what, given = bound, limit = MAX_LOOP_COUNT) {
  if (bound === undefined || bound === null) return -Infinity;
  const n = Number(bound);
  if (!Number.isFinite(n) || n > limit) {
    throw new Error(`${builder}: ${what} must be a finite number no greater than ${limit}, got ${String(given)}`);
  }
  return n;
}
