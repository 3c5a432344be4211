import { CircleGeometry, Color, Mesh, MeshBasicMaterial, PlaneGeometry } from 'three';
import { clamp, isNonEmptyString, isNumber, isRecord } from './values.js';
import { depthRefusal } from './depth.js';

const RADIUS_FIELDS = ['outerRadius', 'radius', 'R'];

// Largest stored radius among the visible layers of a list, at any depth the assembly builds
// (see depth.js), 1.5 when none; a nested list without one counts as 1.5 too. `depth` is the
// level of the list's own layers. A file may nest deeper than the call stack reaches, so the walk
// keeps its own stack, each list's frame holding the largest radius found in it so far.
export function computeMaxChildRadius(layers, depth = 1) {
  if (!Array.isArray(layers)) return 1.5;
  const stack = [{ list: layers, level: depth, index: 0, max: 0 }];
  for (;;) {
    const frame = stack[stack.length - 1];
    if (frame.index >= frame.list.length) {
      const result = frame.max > 0 ? frame.max : 1.5;
      stack.pop();
      if (stack.length === 0) return result;
      const parent = stack[stack.length - 1];
      parent.max = Math.max(parent.max, result);
      continue;
    }
    const entry = frame.list[frame.index];
    frame.index += 1;
    if (!isRecord(entry) || entry.visible === false) continue;
    if (isRecord(entry.params)) {
      for (const field of RADIUS_FIELDS) {
        if (isNumber(entry.params[field])) frame.max = Math.max(frame.max, entry.params[field]);
      }
    }
    if (Array.isArray(entry.children) && !depthRefusal(frame.level + 1)) {
      stack.push({ list: entry.children, level: frame.level + 1, index: 0, max: 0 });
    }
  }
}

export function createCircleBackgroundMesh(background, radius) {
  const material = new MeshBasicMaterial({
    color: new Color(isNonEmptyString(background.color) ? background.color : '#000000'),
    transparent: true,
    opacity: clamp(isNumber(background.opacity) ? background.opacity : 0.5, 0, 1),
    depthWrite: false,
  });
  const disc = new Mesh(new CircleGeometry(radius, 64), material);
  disc.position.z = -0.01;
  disc.renderOrder = -1;
  disc.userData.isCircleBackground = true;
  return disc;
}

export function createDropTarget() {
  const target = new Mesh(new PlaneGeometry(3, 3), new MeshBasicMaterial({ visible: false }));
  target.position.z = 0.05;
  target.userData.isDropTarget = true;
  return target;
}
