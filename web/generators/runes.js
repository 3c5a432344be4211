import { BufferGeometry, Group, Line, LineSegments, Mesh, PlaneGeometry, Vector3 } from 'three';
import { checkLoopBound, orDefault } from './args.js';
import { createGlowMaterial } from './materials.js';
import { createSeededRandom } from './random.js';

const TWO_PI = Math.PI * 2;

function lineSegments(points, color) {
  return new LineSegments(new BufferGeometry().setFromPoints(points), createGlowMaterial(color, 0.9, true));
}

// The order of the draws is part of the glyph's identity: changing it would
// change every saved figure's runes.
export function createRuneGlyph(size, color, random) {
  const s = size;
  const points = [new Vector3(0, s, 0), new Vector3(0, -s, 0)];
  const branches = Math.floor(random() * 2) + 1;
  for (let b = 0; b < branches; b++) {
    const y = (random() - 0.5) * 1.5 * s;
    const side = random() > 0.5 ? 1 : -1;
    points.push(new Vector3(0, y, 0), new Vector3(side * 0.6 * s, y + 0.6 * s, 0));
  }
  return lineSegments(points, color);
}

export function createBoxGlyph(size, color, random) {
  const s = size;
  const w = s * (0.4 + random() * 0.4);
  const h = s * (0.5 + random() * 0.6);
  const group = new Group();
  const corners = [
    new Vector3(-w / 2, -h / 2, 0),
    new Vector3(w / 2, -h / 2, 0),
    new Vector3(w / 2, h / 2, 0),
    new Vector3(-w / 2, h / 2, 0),
    new Vector3(-w / 2, -h / 2, 0),
  ];
  group.add(new Line(new BufferGeometry().setFromPoints(corners), createGlowMaterial(color, 0.9, true)));
  const spurs = Math.floor(random() * 4);
  const points = [];
  for (let i = 0; i < spurs; i++) {
    const side = Math.floor(random() * 4);
    const t = 0.2 + random() * 0.6;
    const l = s * (0.25 + random() * 0.3);
    if (side === 0) {
      const x = -w / 2 + t * w;
      points.push(new Vector3(x, -h / 2, 0), new Vector3(x, -h / 2 - l, 0));
    } else if (side === 1) {
      const y = -h / 2 + t * h;
      points.push(new Vector3(w / 2, y, 0), new Vector3(w / 2 + l, y, 0));
    } else if (side === 2) {
      const x = -w / 2 + t * w;
      points.push(new Vector3(x, h / 2, 0), new Vector3(x, h / 2 + l, 0));
    } else {
      const y = -h / 2 + t * h;
      points.push(new Vector3(-w / 2, y, 0), new Vector3(-w / 2 - l, y, 0));
    }
  }
  if (spurs > 0) group.add(lineSegments(points, color));
  return group;
}

// Glyph k draws from its own generator, so its shape depends only on the
// seed and its index, never on how many glyphs share the ring.
function glyphRing(radius, count, color, seed, makeGlyph, builder) {
  const n = checkLoopBound(count, builder, 'count');
  const base = orDefault(seed, 42);
  const size = (radius * 0.1 * 24) / n;
  const group = new Group();
  for (let k = 0; k < n; k++) {
    const a = (k / n) * TWO_PI;
    const glyph = makeGlyph(size, color, createSeededRandom(base * 1000 + k));
    glyph.position.set(Math.cos(a) * radius, Math.sin(a) * radius, 0);
    glyph.rotation.z = a - Math.PI / 2;
    group.add(glyph);
  }
  return group;
}

export function createRuneRing(radius, count, color, seed) {
  return glyphRing(radius, count, color, seed, createRuneGlyph, 'createRuneRing');
}

export function createBoxRuneRing(radius, count, color, seed) {
  return glyphRing(radius, count, color, seed, createBoxGlyph, 'createBoxRuneRing');
}

export function createRuneBits(radius, count, color) {
  const n = checkLoopBound(count, 'createRuneBits', 'count');
  const group = new Group();
  for (let k = 0; k < n; k++) {
    const a = (k / n) * TWO_PI;
    const plate = new Mesh(new PlaneGeometry(0.1, 0.2), createGlowMaterial(color, 0.8));
    plate.position.set(Math.cos(a) * radius, Math.sin(a) * radius, 0);
    plate.rotation.z = a;
    group.add(plate);
  }
  return group;
}
