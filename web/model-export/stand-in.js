// An object that stands in for another in the written tree (a ribbon for a line, dashes for a
// dashed line) shares that object's position, rotation, quaternion and scale: the animations
// the viewer registered keep writing them, so the stand-in moves as the object would.
const TRANSFORM = ['position', 'rotation', 'quaternion', 'scale'];

export function shareTransform(standIn, object) {
  for (const key of TRANSFORM) {
    Object.defineProperty(standIn, key, { configurable: true, enumerable: true, value: object[key] });
  }
}
