// Compact builders for the layer records of the built-in presets. A preset's
// animation blocks hold only the fields given, never the factory defaults.

const SUB = 'sub';

export function rotate(rotateSpeed, speedCurve) {
  return speedCurve ? { rotateSpeed, speedCurve } : { rotateSpeed };
}

export function pulse(pulseSpeed, pulseMagnitude, speedCurve) {
  const block = { pulseEnabled: true, pulseSpeed, pulseMagnitude };
  if (speedCurve) block.speedCurve = speedCurve;
  return block;
}

export function orbit(orbitRadius, orbitSpeed, orbitPhase, speedCurve) {
  const block = { orbitRadius, orbitSpeed, orbitPhase };
  if (speedCurve) block.speedCurve = speedCurve;
  return block;
}

export function curve(amplitude, frequency, phase) {
  return { type: 'sine', amplitude, frequency, phase, offset: 1 };
}

export function transform([sx, sy, sz], [rx, ry, rz]) {
  return { scale: { x: sx, y: sy, z: sz }, rotation: { x: rx, y: ry, z: rz } };
}

export function repeat(count, radius, startAngle, rotateToTangent) {
  return { count, radius, startAngle, rotateToTangent };
}

// Fields in layer-record order: id, type, style, visible, role, color,
// params, animation, transform, repeat, children.
function layer(id, key, params, animation, extra = {}) {
  const [type, style] = key.split('_');
  const record = { id, type, style, visible: true };
  if (extra.role) record.role = extra.role;
  if (extra.color) record.color = extra.color;
  record.params = params;
  record.animation = animation;
  if (extra.transform) record.transform = extra.transform;
  if (extra.repeat) record.repeat = extra.repeat;
  if (extra.children) record.children = extra.children;
  return record;
}

export function main(id, key, params, animation, extra) {
  return layer(id, key, params, animation, extra);
}

export function sub(id, key, params, animation, extra = {}) {
  return layer(id, key, params, animation, { ...extra, role: SUB });
}
