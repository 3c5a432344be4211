import { BufferGeometry, CircleGeometry, Float32BufferAttribute, Line, LineSegments, Mesh, RingGeometry, Vector3 } from 'three';

function strokesOf(line, positions) {
  const count = positions.count;
  const strokes = [];
  const point = (i) => new Vector3().fromBufferAttribute(positions, i);
  if (line.isLineSegments) {
    for (let i = 0; i + 1 < count; i += 2) strokes.push([point(i), point(i + 1)]);
  } else {
    for (let i = 0; i + 1 < count; i += 1) strokes.push([point(i), point(i + 1)]);
  }
  return strokes;
}

// Where in its source's own frame each line piece starts: a piece stands at its source's pose
// moved by this, so it can follow a source that moves.
const offsets = new WeakMap();

export function pieceOffsetOf(piece) {
  return offsets.get(piece) ?? new Vector3();
}

// A piece's points are kept relative to its first point, and the piece is placed there, so that
// shown at the source's scale it lies exactly on the source line.
function makeLinePiece(source, points, segmentList) {
  const origin = points[0];
  const array = [];
  for (const p of points) array.push(p.x - origin.x, p.y - origin.y, p.z - origin.z);
  const geometry = new BufferGeometry();
  geometry.setAttribute('position', new Float32BufferAttribute(array, 3));
  const piece = segmentList ? new LineSegments(geometry, source.material) : new Line(geometry, source.material);
  const offset = origin.clone().multiply(source.scale).applyQuaternion(source.quaternion);
  piece.position.copy(source.position).add(offset);
  piece.quaternion.copy(source.quaternion);
  piece.scale.copy(source.scale);
  offsets.set(piece, origin.clone());
  return piece;
}

function strokeRun(strokes, segmentList) {
  if (segmentList) return strokes.flat();
  return [strokes[0][0], ...strokes.map((stroke) => stroke[1])];
}

export function splitLineIntoSegments(line, pieceCount) {
  const positions = line?.geometry?.getAttribute?.('position');
  if (!positions || positions.count < 2) return [];
  const segmentList = line.isLineSegments === true;
  const strokes = strokesOf(line, positions);
  const n = strokes.length;
  const k = Math.max(1, Math.floor(pieceCount));
  if (n === 0) return [];
  const pieces = [];
  if (n >= k) {
    for (let u = 0; u < k; u += 1) {
      const run = strokes.slice(Math.floor((u * n) / k), Math.floor(((u + 1) * n) / k));
      if (run.length > 0) pieces.push(makeLinePiece(line, strokeRun(run, segmentList), segmentList));
    }
    return pieces;
  }
  const parts = Math.max(1, Math.ceil(k / n));
  for (const [a, b] of strokes) {
    for (let j = 0; j < parts; j += 1) {
      const from = a.clone().lerp(b, j / parts);
      const to = a.clone().lerp(b, (j + 1) / parts);
      if (from.distanceToSquared(to) < 1e-18) continue;
      pieces.push(makeLinePiece(line, [from, to], segmentList));
    }
  }
  return pieces;
}

function sectorMeshes(mesh, pieceCount, makeGeometry) {
  const k = Math.max(1, Math.floor(pieceCount));
  const params = mesh.geometry.parameters;
  const start = Number.isFinite(params.thetaStart) ? params.thetaStart : 0;
  const length = Number.isFinite(params.thetaLength) ? params.thetaLength : 2 * Math.PI;
  const segments = Math.max(4, Math.ceil(256 / k));
  const sectors = [];
  for (let d = 0; d < k; d += 1) {
    const sector = new Mesh(makeGeometry(params, segments, start + (d / k) * length, length / k), mesh.material);
    sector.position.copy(mesh.position);
    sector.quaternion.copy(mesh.quaternion);
    sector.scale.set(0.001, 0.001, 0.001);
    sectors.push(sector);
  }
  return sectors;
}

export function splitMeshRingIntoSectors(mesh, pieceCount) {
  const geometry = mesh?.geometry;
  const params = geometry?.parameters;
  if (geometry?.type !== 'RingGeometry' || !Number.isFinite(params?.innerRadius) || !Number.isFinite(params?.outerRadius)) {
    return [];
  }
  return sectorMeshes(mesh, pieceCount, (p, segments, start, length) =>
    new RingGeometry(p.innerRadius, p.outerRadius, segments, 1, start, length),
  );
}

export function splitMeshCircleIntoSectors(mesh, pieceCount) {
  const geometry = mesh?.geometry;
  if (geometry?.type !== 'CircleGeometry' || !Number.isFinite(geometry.parameters?.radius)) return [];
  return sectorMeshes(mesh, pieceCount, (p, segments, start, length) => new CircleGeometry(p.radius, segments, start, length));
}
