import {
  BufferAttribute,
  BufferGeometry,
  Color,
  DoubleSide,
  Mesh,
  MeshStandardMaterial,
  NormalBlending,
} from 'three';
import { materialList } from './export-materials.js';

const HALF_WIDTH = 0.004;
const MIN_SEGMENT_LENGTH = 1e-6;

function isConvertibleLine(object) {
  return object.type === 'Line' || object.type === 'LineSegments';
}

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

function putBack(entry) {
  const { line, parent, index, ribbon } = entry;
  if (ribbon && ribbon.parent === parent) parent.remove(ribbon);
  if (line.parent) line.parent.remove(line);
  if (index >= parent.children.length) {
    parent.add(line);
    return;
  }
  parent.children.splice(index, 0, line);
  line.parent = parent;
  line.dispatchEvent({ type: 'added' });
}

// Replaces every line of the tree by a ribbon for the time of one export and returns the
// function that puts the lines back. Each line's place is noted before anything moves, so
// putting the lines back in walk order restores every parent's child order.
export function applyWindowsCompatibility(root) {
  const entries = [];
  if (!root) return () => {};
  root.traverse((object) => {
    if (object.parent && isConvertibleLine(object)) {
      entries.push({ line: object, parent: object.parent, index: object.parent.children.indexOf(object), ribbon: null });
    }
  });

  for (const entry of entries) {
    const { line, parent } = entry;
    const ribbon = createCompatMeshFromLine(line);
    if (ribbon) {
      ribbon.position.copy(line.position);
      ribbon.quaternion.copy(line.quaternion);
      ribbon.scale.copy(line.scale);
      parent.add(ribbon);
      ribbon.updateMatrixWorld(true);
      entry.ribbon = ribbon;
    }
    parent.remove(line);
  }

  return () => {
    for (const entry of entries) putBack(entry);
  };
}
