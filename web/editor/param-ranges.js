// Slider bounds of the generic parameter control, by field name (angles in radians).
const TWO_PI = Math.PI * 2;

export const PARAM_RANGES = Object.freeze({
  radius: Object.freeze({ min: 0.05, max: 3 }),
  innerRadius: Object.freeze({ min: 0.01, max: 3 }),
  outerRadius: Object.freeze({ min: 0.01, max: 3.5 }),
  opacity: Object.freeze({ min: 0, max: 1 }),
  count: Object.freeze({ min: 1, max: 120, step: 1 }),
  size: Object.freeze({ min: 0.001, max: 0.2 }),
  segments: Object.freeze({ min: 3, max: 64, step: 1 }),
  height: Object.freeze({ min: 0.01, max: 2 }),
  width: Object.freeze({ min: 0.01, max: 2 }),
  density: Object.freeze({ min: 0.1, max: 10 }),
  thickness: Object.freeze({ min: 0.001, max: 0.5 }),
  rotation: Object.freeze({ min: -TWO_PI, max: TWO_PI }),
  sides: Object.freeze({ min: 3, max: 12, step: 1 }),
  petals: Object.freeze({ min: 3, max: 16, step: 1 }),
});

// Bounds for a field the table does not list: five times the value's size either way,
// worked out from the value at the moment the control is built.
export function genericRange(field, value) {
  if (Object.hasOwn(PARAM_RANGES, field)) return PARAM_RANGES[field];
  const size = typeof value === 'number' && Number.isFinite(value) ? Math.abs(value) : 0;
  const a = size === 0 ? 1 : size;
  return { min: -5 * a, max: 5 * a };
}
