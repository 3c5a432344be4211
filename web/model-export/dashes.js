import { BufferAttribute, BufferGeometry } from 'three';
import { materialList } from './export-materials.js';

const EPSILON = 1e-10;

// A dash size from a file may be any tiny number, and the walk takes a step per dash: a line
// needing more than this many is not baked (it is written solid). The finest line the sliders
// make (the longest spirograph dashed 0.01 on, 0.01 off) has 1,146,083 dashes and bakes in about
// 1.3 s; two million take about 1.8 s and 350 MB at the peak, three million 3 s and 570 MB.
const MAX_DASHES = 2000000;
// A dash cut by a corner or the line's end into a sliver this much shorter than the dash size
// would only be a degenerate segment once written as float32 points.
const MIN_DASH_FRACTION = 1e-4;

function positiveOr(value, fallback) {
  return Number.isFinite(value) && value > 0 ? value : fallback;
}

// The strokes the line draws, as pairs of vertex indices: a plain line joins each point to the
// next; a line-segment list draws its points in pairs and measures each pair from 0 again, as
// three.js's own line distances do.
function strokesOf(line, count) {
  const strokes = [];
  if (line.isLineSegments === true) {
    for (let i = 0; i + 1 < count; i += 2) strokes.push([i, i + 1, true]);
  } else {
    for (let i = 0; i + 1 < count; i += 1) strokes.push([i, i + 1, false]);
  }
  return strokes;
}

// Where along the pattern (dash first, then gap) a distance falls, and how much of that phase is
// left. Phases closer than EPSILON to their end count as ended, so rounding never yields a
// vanishing step that would stall the walk.
function phaseAt(distance, dash, period) {
  let position = ((distance % period) + period) % period;
  if (period - position <= EPSILON) position = 0;
  if (position < dash - EPSILON) return { inDash: true, remaining: dash - position };
  return { inDash: false, remaining: period - position };
}

// The dashes a dashed line shows, as a new geometry of point pairs; nothing when the line has no
// material, no points or no dash.
export function bakeDashedGeometry(line) {
  const material = materialList(line)[0];
  if (!material) return null;
  const positions = line.geometry ? line.geometry.getAttribute('position') : undefined;
  if (!positions || positions.count < 2) return null;

  const dash = positiveOr(material.dashSize, 0.1);
  const gap = positiveOr(material.gapSize, 0.05);
  const period = dash + gap;
  const minDash = dash * MIN_DASH_FRACTION;
  const strokes = strokesOf(line, positions.count);
  let total = 0;
  for (const [from, to] of strokes) {
    total += Math.hypot(
      positions.getX(to) - positions.getX(from),
      positions.getY(to) - positions.getY(from),
      positions.getZ(to) - positions.getZ(from),
    );
  }
  if (!(total / period <= MAX_DASHES)) return null;
  const out = [];
  let distance = 0;

  for (const [from, to, restart] of strokes) {
    if (restart) distance = 0;
    const ax = positions.getX(from);
    const ay = positions.getY(from);
    const az = positions.getZ(from);
    const dx = positions.getX(to) - ax;
    const dy = positions.getY(to) - ay;
    const dz = positions.getZ(to) - az;
    const length = Math.sqrt(dx * dx + dy * dy + dz * dz);
    if (length < EPSILON) {
      distance += length;
      continue;
    }
    let covered = 0;
    while (covered < length - EPSILON) {
      const { inDash, remaining } = phaseAt(distance, dash, period);
      const step = Math.min(remaining, length - covered);
      if (inDash && step >= minDash) {
        const s0 = covered / length;
        const s1 = (covered + step) / length;
        out.push(ax + dx * s0, ay + dy * s0, az + dz * s0, ax + dx * s1, ay + dy * s1, az + dz * s1);
      }
      covered += step;
      distance += step;
    }
  }

  if (out.length === 0) return null;
  return new BufferGeometry().setAttribute('position', new BufferAttribute(new Float32Array(out), 3));
}
