// The export profiles, tried in table order: richer files first, then ever plainer ones that
// more viewers can read.
export const GLB_EXPORT_PROFILES = Object.freeze([
  Object.freeze({
    id: 'multiAnimationDeep',
    duration: 8,
    fps: 30,
    multiAnimation: true,
    windowsCompat: false,
    legacyWindowsBake: false,
  }),
  Object.freeze({
    id: 'windowsLegacyBake',
    duration: 2,
    fps: 20,
    multiAnimation: false,
    windowsCompat: true,
    legacyWindowsBake: true,
  }),
  Object.freeze({
    id: 'windowsCompatDeep',
    duration: 3,
    fps: 24,
    multiAnimation: false,
    windowsCompat: true,
    legacyWindowsBake: false,
  }),
  Object.freeze({
    id: 'windowsRootClipMinimal',
    duration: 2,
    fps: 12,
    multiAnimation: false,
    windowsCompat: true,
    legacyWindowsBake: false,
    externalClipMode: 'rootSpin',
  }),
]);

// Clip timing from the image options: `frames` samples from 0 to `duration` inclusive, but
// never fewer than one sample a second.
export function timingFromSettings(settings) {
  const duration = Number.isFinite(settings?.pngDuration) ? Math.max(0.5, settings.pngDuration) : 4;
  const frames = Number.isFinite(settings?.pngFrameCount) ? Math.max(2, Math.floor(settings.pngFrameCount)) : 30;
  return { duration, fps: Math.max(1, (frames - 1) / duration) };
}

function byteBufferOf(output) {
  if (output instanceof ArrayBuffer) return output;
  if (ArrayBuffer.isView(output) && output.buffer instanceof ArrayBuffer) return output.buffer;
  return null;
}

// A GLB starts with the magic "glTF"; version and length are not looked at.
export function isGlbBinary(output) {
  const buffer = byteBufferOf(output);
  if (!buffer || buffer.byteLength < 12) return false;
  return new DataView(buffer).getUint32(0, true) === 0x46546c67;
}

export function glbBytes(output) {
  return output instanceof Uint8Array ? output : new Uint8Array(byteBufferOf(output));
}
