// The fill of a convex outline as a fan from its first corner: the same corners, normals and uvs
// as three.js's ShapeGeometry of the outline, whose ear-cutting triangulation takes time growing
// much faster than the corner count (seconds at the loop limit), while a fan covers the same area
// in time linear in it. Its `parameters.shapes` is the outline as a three.js Shape, made only when
// read: building one costs more than the fill itself.
import { BufferAttribute, Float32BufferAttribute, Shape, ShapeGeometry } from 'three';

const CURVE_SEGMENTS = 12;

// ShapeGeometry's own reading of a closed outline: a corner equal to the one before it is
// dropped, the corners run clockwise, and a last corner equal to the first goes.
function outlineCorners(flat) {
  const xs = [];
  const ys = [];
  const count = flat.length / 2;
  for (let i = 0; i <= count && count > 0; i += 1) {
    const x = flat[2 * (i % count)];
    const y = flat[2 * (i % count) + 1];
    const last = xs.length - 1;
    if (last >= 0 && xs[last] === x && ys[last] === y) continue;
    xs.push(x);
    ys.push(y);
  }
  let area = 0;
  for (let p = xs.length - 1, q = 0; q < xs.length; p = q++) area += xs[p] * ys[q] - xs[q] * ys[p];
  if (!(area * 0.5 < 0)) {
    xs.reverse();
    ys.reverse();
  }
  const n = xs.length;
  if (n > 2 && xs[n - 1] === xs[0] && ys[n - 1] === ys[0]) {
    xs.pop();
    ys.pop();
  }
  return { xs, ys };
}

export class ConvexShapeGeometry extends ShapeGeometry {
  // `corners`: x0, y0, x1, y1, … along the outline; `shapeOf` makes the same outline as a Shape.
  constructor(corners = [], shapeOf = () => new Shape()) {
    super(new Shape(), CURVE_SEGMENTS);
    let shape = null;
    this.parameters = { curveSegments: CURVE_SEGMENTS };
    Object.defineProperty(this.parameters, 'shapes', {
      get: () => (shape ??= shapeOf()),
      enumerable: true,
      configurable: true,
    });
    const { xs, ys } = outlineCorners(corners);
    const n = xs.length;
    const positions = new Float32Array(3 * n);
    const normals = new Float32Array(3 * n);
    const uvs = new Float32Array(2 * n);
    for (let i = 0; i < n; i += 1) {
      positions[3 * i] = xs[i];
      positions[3 * i + 1] = ys[i];
      normals[3 * i + 2] = 1;
      uvs[2 * i] = xs[i];
      uvs[2 * i + 1] = ys[i];
    }
    // 32-bit indices where three.js would choose them too (an index of 65,535 or more).
    const triangles = Math.max(0, n - 2);
    const indices = n - 1 >= 65535 ? new Uint32Array(3 * triangles) : new Uint16Array(3 * triangles);
    for (let k = 1; k + 1 < n; k += 1) {
      indices[3 * k - 3] = 0;
      indices[3 * k - 2] = k;
      indices[3 * k - 1] = k + 1;
    }
    this.setIndex(new BufferAttribute(indices, 1));
    this.setAttribute('position', new Float32BufferAttribute(positions, 3));
    this.setAttribute('normal', new Float32BufferAttribute(normals, 3));
    this.setAttribute('uv', new Float32BufferAttribute(uvs, 2));
  }
}
