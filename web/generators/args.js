// Argument helpers shared by the builders. Layer records reach the builders
// unnormalised (hand-edited or imported files), so every builder reads its
// arguments through these.

// The most steps one loop of a builder may take: as many objects as a whole assembly may build
// (its budget), so a count past it could never be drawn and is refused before anything is
// allocated. Below it the assembly's object and vertex budget bounds the work; the sliders stay
// far inside (128 polygon sides; 120 glyphs, ticks or particles).
export const MAX_LOOP_COUNT = 100000;

// The spirograph draws 50 turns of its resolution (the slider reaches 720 points a turn); at this
// limit that is 10,000,001 points, just past the assembly's vertex budget.
export const MAX_SPIROGRAPH_RESOLUTION = 200000;

// null counts as absent wherever the builder has a default.
export function orDefault(value, fallback) {
  return value === undefined || value === null ? fallback : value;
}

// A number written as text (an imported file may hold "1" where the editor keeps 1) is read as
// that number: `+` would join it as text, "1" + 0.5 being "10.5", and three.js's geometries add
// and compare what they are given. Any other value comes back as it is, so what a builder does
// with it stays as it was; absent or null takes the fallback. Without a fallback null stays null,
// which arithmetic counts as 0 (a file holds null where JSON wrote a NaN): undefined would make NaN.
export function asNumber(value, fallback) {
  const v = fallback === undefined ? value : orDefault(value, fallback);
  if (typeof v !== 'string' || v.trim() === '') return v;
  const n = Number(v);
  return Number.isNaN(n) ? v : n;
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
