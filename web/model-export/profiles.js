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

const JSON_CHUNK = 0x4e4f534a;
const BIN_CHUNK = 0x004e4942;
const FLOAT = 5126;
const COMPONENTS = { SCALAR: 1, VEC2: 2, VEC3: 3, VEC4: 4, MAT2: 4, MAT3: 9, MAT4: 16 };

function chunksOf(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const chunks = {};
  for (let at = 12; at + 8 <= bytes.byteLength; ) {
    const length = view.getUint32(at, true);
    const type = view.getUint32(at + 4, true);
    chunks[type] = bytes.subarray(at + 8, Math.min(bytes.byteLength, at + 8 + length));
    at += 8 + length;
  }
  return chunks;
}

function floatsAreFinite(json, bin, accessor) {
  const bufferView = json.bufferViews?.[accessor.bufferView];
  if (!bufferView || !bin) return true;
  const size = COMPONENTS[accessor.type] ?? 1;
  const stride = bufferView.byteStride ?? size * 4;
  const view = new DataView(bin.buffer, bin.byteOffset, bin.byteLength);
  const start = (bufferView.byteOffset ?? 0) + (accessor.byteOffset ?? 0);
  for (let i = 0; i < accessor.count; i += 1) {
    for (let c = 0; c < size; c += 1) {
      const at = start + i * stride + c * 4;
      if (at + 4 > bin.byteLength || !Number.isFinite(view.getFloat32(at, true))) return false;
    }
  }
  return true;
}

const numbersOk = (list) => list === undefined || (Array.isArray(list) && list.every(Number.isFinite));

// A number that is not finite turns into null in the file's JSON or stays NaN in its binary
// chunk; either makes the file invalid. An output without a readable JSON chunk is left to
// isGlbBinary.
export function holdsNonFiniteNumbers(output) {
  const buffer = byteBufferOf(output);
  if (!buffer) return false;
  const chunks = chunksOf(new Uint8Array(buffer));
  let json;
  try {
    json = JSON.parse(new TextDecoder().decode(chunks[JSON_CHUNK] ?? new Uint8Array()));
  } catch {
    return false;
  }
  const nodesOk = (json.nodes ?? []).every((n) => numbersOk(n.translation) && numbersOk(n.rotation) && numbersOk(n.scale) && numbersOk(n.matrix));
  const accessorsOk = (json.accessors ?? []).every(
    (a) => numbersOk(a.min) && numbersOk(a.max) && (a.componentType !== FLOAT || floatsAreFinite(json, chunks[BIN_CHUNK], a)),
  );
  return !(nodesOk && accessorsOk);
}
