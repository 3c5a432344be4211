import { CircleGeometry, Color, Mesh, MeshBasicMaterial, PlaneGeometry } from 'three';
import { clamp, isNonEmptyString, isNumber, isRecord } from './values.js';

const RADIUS_FIELDS = ['outerRadius', 'radius', 'R'];

// Largest stored radius among the visible layers of a list, at any depth (1.5 when none).
export function computeMaxChildRadius(layers) {
  if (!Array.isArray(layers)) return 1.5;
  let max = 0;
  for (const entry of layers) {
    if (!isRecord(entry) || entry.visible === false) continue;
    if (isRecord(entry.params)) {
      for (const field of RADIUS_FIELDS) {
        if (isNumber(entry.params[field])) max = Math.max(max, entry.params[field]);
      }
    }
    if (Array.isArray(entry.children)) max = Math.max(max, computeMaxChildRadius(entry.children));
  }
  return max > 0 ? max : 1.5;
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
