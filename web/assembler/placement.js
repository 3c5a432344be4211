import { isNumber, isRecord } from './values.js';

function component(value, fallback) {
  return isNumber(value) ? value : fallback;
}

// Sets (not adds to) position, rotation and scale from the members that are present.
export function applyTransform(object, transform) {
  if (!isRecord(transform)) return;
  const { position, rotation, scale } = transform;
  const zero = (value) => component(value, 0);
  if (isRecord(position)) object.position.set(zero(position.x), zero(position.y), zero(position.z));
  if (isRecord(rotation)) object.rotation.set(zero(rotation.x), zero(rotation.y), zero(rotation.z));
  if (isRecord(scale)) {
    // A scale of 0 would collapse the layer; it counts as 1.
    const axis = (value) => (isNumber(value) && value !== 0 ? value : 1);
    object.scale.set(axis(scale.x), axis(scale.y), axis(scale.z));
  }
}

export function applyRepeatTransform(object, repeat, index, count) {
  const radius = component(repeat.radius, 0);
  const start = component(repeat.startAngle, 0);
  const step = component(repeat.angleStep, (Math.PI * 2) / count);
  const angle = start + step * index;
  object.position.x += Math.cos(angle) * radius;
  object.position.y += Math.sin(angle) * radius;
  if (repeat.rotateToTangent === true) object.rotation.z += angle + Math.PI / 2;
}

export function placeCircle(object, layer, theme) {
  object.scale.multiplyScalar(Math.max(0.1, theme.radius / 1.5));
  if (isNumber(layer.positionX)) object.position.x += layer.positionX;
  if (isNumber(layer.positionY)) object.position.y += layer.positionY;
  if (isNumber(layer.positionZ)) object.position.z += layer.positionZ;
  object.userData.isArcanixContainer = true;
}
