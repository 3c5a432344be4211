import {
  BufferAttribute,
  BufferGeometry,
  Color,
  DoubleSide,
  Group,
  Mesh,
  MeshStandardMaterial,
  NormalBlending,
} from 'three';
import { materialList } from './export-materials.js';
import { shareTransform } from './stand-in.js';

const HALF_WIDTH = 0.004;
const MIN_SEGMENT_LENGTH = 1e-6;

function isConvertibleLine(object) {
  return object.type === 'Line' || object.type === 'LineSegments';
}

// An opaque strip glowing in the line's colour, whatever the line's opacity.
function ribbonMaterial(line) {
  const first = materialList(line)[0];
  return new MeshStandardMaterial({
    color: new Color(0x000000),
    emissive: first && first.color && first.color.isColor ? first.color.clone() : new Color(0xffffff),
    emissiveIntensity: 1.5,
    metalness: 0,
    roughness: 1,
    transparent: false,
    opacity: 1,
    side: DoubleSide,
    depthWrite: true,
    blending: NormalBlending,
  });
}

// A flat strip 0.008 wide along the line in its own XY plane, one quad per segment; neighbouring
// quads just overlap at the shared point. Nothing when no segment is long enough in XY.
export function createCompatMeshFromLine(line) {
  const positions = line && line.geometry ? line.geometry.getAttribute('position') : undefined;
  if (!positions || positions.count < 2) return null;

  const pairs = line.type === 'LineSegments';
  const stride = pairs ? 2 : 1;
  const vertices = [];
  const indices = [];
  for (let a = 0; a + 1 < positions.count; a += stride) {
    const b = a + 1;
    const ax = positions.getX(a);
    const ay = positions.getY(a);
    const az = positions.getZ(a);
    const bx = positions.getX(b);
    const by = positions.getY(b);
    const bz = positions.getZ(b);
    const dx = bx - ax;
    const dy = by - ay;
    const length = Math.sqrt(dx * dx + dy * dy);
    if (!(length >= MIN_SEGMENT_LENGTH)) continue;
    const ox = (-dy / length) * HALF_WIDTH;
    const oy = (dx / length) * HALF_WIDTH;
    const k = vertices.length / 3;
    vertices.push(ax + ox, ay + oy, az, ax - ox, ay - oy, az, bx + ox, by + oy, bz, bx - ox, by - oy, bz);
    indices.push(k, k + 1, k + 2, k + 2, k + 1, k + 3);
  }
  if (vertices.length === 0) return null;

  const geometry = new BufferGeometry();
  geometry.setAttribute('position', new BufferAttribute(new Float32Array(vertices), 3));
  geometry.setIndex(indices);
  geometry.computeVertexNormals();
  const ribbon = new Mesh(geometry, ribbonMaterial(line));
  ribbon.name = `${line.name || 'line'}_compat`;
  return ribbon;
}

// Puts the line back at its noted place among its parent's children.
function putBack(entry) {
  const { line, parent, index, standIn } = entry;
  if (standIn && standIn.parent) standIn.parent.remove(standIn);
  if (line.parent) line.parent.remove(line);
  if (index >= parent.children.length) {
    parent.add(line);
    return;
  }
  parent.children.splice(index, 0, line);
  line.parent = parent;
  line.dispatchEvent({ type: 'added' });
}

function moveChildren(from, to) {
  for (const child of [...from.children]) to.add(child);
}

// What takes a line's place: its ribbon, or, for a line without one that holds child layers, an
// empty group, so the children stay. Either moves as the line (its animations still act on it).
function standInFor(line) {
  const ribbon = createCompatMeshFromLine(line);
  const standIn = ribbon ?? (line.children.length > 0 ? new Group() : null);
  if (!standIn) return null;
  shareTransform(standIn, line);
  if (line._isLayerRoot) standIn._isLayerRoot = true;
  return standIn;
}

// Replaces every line of the tree by a ribbon for the time of one export and returns the
// function that puts the lines back. A line's children hang below its ribbon meanwhile. Each
// line's place is noted before anything moves; the undo first gives every line its children
// back (innermost first), then puts the lines back in walk order, which restores every parent's
// child order.
export function applyWindowsCompatibility(root) {
  const entries = [];
  if (!root) return () => {};
  root.traverse((object) => {
    if (object.parent && isConvertibleLine(object)) {
      entries.push({ line: object, parent: object.parent, index: object.parent.children.indexOf(object), standIn: null });
    }
  });

  for (const entry of entries) {
    const { line } = entry;
    // A line below a line hangs below that line's stand-in by now.
    const parent = line.parent;
    const standIn = standInFor(line);
    if (standIn) {
      parent.add(standIn);
      moveChildren(line, standIn);
      standIn.updateMatrixWorld(true);
      entry.standIn = standIn;
    }
    parent.remove(line);
  }

  return () => {
    for (const { line, standIn } of [...entries].reverse()) if (standIn) moveChildren(standIn, line);
    for (const entry of entries) putBack(entry);
  };
}
