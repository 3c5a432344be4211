import { Group, Mesh, Shape, Vector3 } from 'three';
import { ConvexShapeGeometry } from './fan-shape.js';
import { MAX_SPIROGRAPH_RESOLUTION, asNumber, asOptions, checkLoopBound, orDefault } from './args.js';
import { createDashedLine, createGlowMaterial, createSolidOutline } from './materials.js';

const TWO_PI = Math.PI * 2;

export function resolveDashOptions(dashed, dashSize, gapSize) {
  if (dashed !== true) return {};
  return { dashSize: orDefault(dashSize, 0.1), gapSize: orDefault(gapSize, 0.05) };
}

// The side count is deliberately not rounded: 6.5 sides give 7 points that
// stop short of closing, as the editor has always drawn them.
export function createPolygonOutline(radius, sides, color, rotation, options) {
  const n = checkLoopBound(sides, 'createPolygonOutline', 'side count');
  const r = asNumber(radius);
  const turn = asNumber(rotation, 0);
  const { dashSize, gapSize } = asOptions(options);
  const points = [];
  for (let k = 0; k <= n; k++) {
    const a = turn + (k / n) * TWO_PI;
    points.push(new Vector3(Math.cos(a) * r, Math.sin(a) * r, 0));
  }
  if (dashSize !== undefined && dashSize !== null && gapSize !== undefined && gapSize !== null) {
    return createDashedLine(points, color, 0.8, dashSize, gapSize);
  }
  return createSolidOutline(points, color, 0.8);
}

// The fill's corners, x and y by turns; none when the radius or the turn is no finite number
// (a text that spells none), since such a fill covers nothing. Numbers written as text were read
// as numbers before; unary plus reads anything else as the arithmetic below would (true is 1).
function fillCorners(radius, turn, m) {
  if (!Number.isFinite(+radius) || !Number.isFinite(+turn)) return [];
  const corners = [Math.cos(turn) * radius, Math.sin(turn) * radius];
  for (let k = 1; k < m; k++) {
    const a = turn + (k / m) * TWO_PI;
    corners.push(Math.cos(a) * radius, Math.sin(a) * radius);
  }
  return corners;
}

// The same corners as a three.js Shape, for whoever reads the fill's outline.
function fillShape(corners) {
  const shape = new Shape();
  if (corners.length === 0) return shape;
  shape.moveTo(corners[0], corners[1]);
  for (let i = 2; i < corners.length; i += 2) shape.lineTo(corners[i], corners[i + 1]);
  shape.closePath();
  return shape;
}

export function createPolygonShape(radius, sides, color, rotation, dashed, dashSize, gapSize, fillOpacity) {
  const r = asNumber(radius);
  const turn = asNumber(rotation, 0);
  const outline = createPolygonOutline(r, sides, color, turn, resolveDashOptions(dashed, dashSize, gapSize));
  const fill = orDefault(fillOpacity, 0);
  // Without a side count the outline is empty, and so is the fill.
  if (!(fill > 0) || sides === undefined || sides === null) return outline;
  const m = checkLoopBound(Math.max(3, Math.floor(sides)), 'createPolygonShape', 'side count', sides);
  const group = new Group();
  group.add(outline);
  // A regular polygon is convex: its fill is a fan (see fan-shape.js).
  const corners = fillCorners(r, turn, m);
  group.add(new Mesh(new ConvexShapeGeometry(corners, () => fillShape(corners)), createGlowMaterial(color, fill)));
  return group;
}

export function createHexagram(radius, color, vertexCount, dashed, dashSize, gapSize) {
  const m = checkLoopBound(Math.max(3, Math.floor(orDefault(vertexCount, 3))), 'createHexagram', 'vertex count', vertexCount);
  const group = new Group();
  // Each outline gets its own options record so nothing is shared between them.
  group.add(createPolygonOutline(radius, m, color, 0, resolveDashOptions(dashed, dashSize, gapSize)));
  group.add(createPolygonOutline(radius, m, color, Math.PI / m, resolveDashOptions(dashed, dashSize, gapSize)));
  return group;
}

// Stars and spirographs dash only when both sizes were handed in; a size of
// null (present but empty) falls back to the usual 0.1 on, 0.05 off.
function curveLine(points, color, opacity, dashed, dashSize, gapSize) {
  if (orDefault(dashed, false) === true && dashSize !== undefined && gapSize !== undefined) {
    return createDashedLine(points, color, opacity, orDefault(dashSize, 0.1), orDefault(gapSize, 0.05));
  }
  return createSolidOutline(points, color, opacity);
}

export function createStarPolygon(radius, color, pointCount, step, dashed, dashSize, gapSize) {
  const p = checkLoopBound(Math.max(5, Math.floor(orDefault(pointCount, 5))), 'createStarPolygon', 'point count', pointCount);
  const q = Math.max(2, Math.floor((p - 1) / 2));
  const requested = orDefault(step, 2);
  let s = typeof requested === 'number' ? Math.floor(requested) : NaN;
  if (!(s >= 2)) s = 2;
  if (s > q) s = q;
  const points = [];
  for (let k = 0; k <= p; k++) {
    const a = (((k * s) % p) / p) * TWO_PI + Math.PI / 2;
    points.push(new Vector3(Math.cos(a) * radius, Math.sin(a) * radius, 0));
  }
  return curveLine(points, color, 1, dashed, dashSize, gapSize);
}

export function createFlower(radius, color, petalCount, dashed, dashSize, gapSize) {
  const count = checkLoopBound(orDefault(petalCount, 6), 'createFlower', 'petal count');
  const group = new Group();
  for (let k = 0; k < count; k++) {
    const a = (k / count) * TWO_PI;
    const petal = createPolygonOutline(0.5 * radius, 32, color, 0, resolveDashOptions(dashed, dashSize, gapSize));
    petal.position.set(Math.cos(a) * 0.5 * radius, Math.sin(a) * 0.5 * radius, 0);
    group.add(petal);
  }
  return group;
}

const SPIROGRAPH_TURNS = 50;

// Writes points first … last of the hypotrochoid, n per turn, as xyz into `target` (z left as
// it is). Both circles turn by a fixed step, so each point is the previous one rotated: four
// multiplications instead of four trigonometric calls. The rotation is re-anchored to exact
// cos/sin at the start of every turn, which keeps the drift far below 1e-12.
export function writeSpirographPoints(target, R, r, d, n, last) {
  const arm = R - r;
  const ratio = (R - r) / r;
  const step = TWO_PI / n;
  const cosStep = Math.cos(step);
  const sinStep = Math.sin(step);
  const cosPenStep = Math.cos(ratio * step);
  const sinPenStep = Math.sin(ratio * step);
  for (let start = 0; start <= last; start += n) {
    const theta = (start / n) * TWO_PI;
    let c = Math.cos(theta);
    let s = Math.sin(theta);
    let pc = Math.cos(ratio * theta);
    let ps = Math.sin(ratio * theta);
    const end = Math.min(start + n - 1, last);
    for (let k = start; k <= end; k++) {
      target[k * 3] = arm * c + d * pc;
      target[k * 3 + 1] = arm * s - d * ps;
      const nextC = c * cosStep - s * sinStep;
      s = s * cosStep + c * sinStep;
      c = nextC;
      const nextPc = pc * cosPenStep - ps * sinPenStep;
      ps = ps * cosPenStep + pc * sinPenStep;
      pc = nextPc;
    }
  }
  return target;
}

export function createSpirograph(R, r, d, color, resolution, dashed, dashSize, gapSize) {
  const res = Math.max(60, Math.floor(orDefault(resolution, 360)));
  const n = checkLoopBound(res, 'createSpirograph', 'resolution', resolution, MAX_SPIROGRAPH_RESOLUTION);
  const last = SPIROGRAPH_TURNS * n;
  const points = writeSpirographPoints(new Float32Array((last + 1) * 3), R, r, d, n, last);
  return curveLine(points, color, 0.5, dashed, dashSize, gapSize);
}
