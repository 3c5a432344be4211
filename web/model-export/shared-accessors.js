import { plainClipWriting } from './plain-clips.js';

// three.js's exporter writes two accessors for every track, its times and its values, each with
// a buffer view and a part of the binary buffer of its own. The clips of a large figure hold
// tens of thousands of tracks, most with the same times and many with the same values (the
// static clip's unit scales), so for the time of `write` an animation accessor whose type and
// bytes match one already written is that one: glTF lets samplers share accessors, and every
// track reads back the same keys. The parts of the binary buffer are then joined into one, byte
// for byte, once every clip is processed: joining tens of thousands of parts took longer than
// writing them.

// Values are compared with Object.is, so a -0 and a 0 are told apart as they are written (a NaN
// is never written: such tracks are dropped). A hash of their bits finds the candidates.
const scratch = new Float32Array(1);
const scratchBits = new Uint32Array(scratch.buffer);

function hashOf(array, itemSize) {
  let hash = (2166136261 ^ itemSize) >>> 0;
  for (let i = 0; i < array.length; i += 1) {
    scratch[0] = array[i];
    hash = Math.imul(hash ^ scratchBits[0], 16777619);
  }
  return `${itemSize}:${array.length}:${hash >>> 0}`;
}

function sameValues(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i += 1) if (!Object.is(a[i], b[i])) return false;
  return true;
}

function joinParts(parts) {
  if (parts.length < 2 || !parts.every((part) => part instanceof ArrayBuffer)) return;
  let length = 0;
  for (const part of parts) length += part.byteLength;
  const joined = new Uint8Array(length);
  let offset = 0;
  for (const part of parts) {
    joined.set(new Uint8Array(part), offset);
    offset += part.byteLength;
  }
  parts.length = 0;
  parts.push(joined.buffer);
}

// Only the writer made for this parse is changed; other parses keep three.js's own ways.
function compactWriting(writer) {
  if (typeof writer.processAccessor !== 'function' || typeof writer.processAnimation !== 'function') return {};
  const processAccessor = writer.processAccessor;
  const processAnimation = plainClipWriting(writer.processAnimation);
  const written = new Map();
  let inAnimation = false;
  writer.processAnimation = function (...args) {
    inAnimation = true;
    try {
      return processAnimation.apply(this, args);
    } finally {
      inAnimation = false;
    }
  };
  writer.processAccessor = function (attribute, geometry, start, count) {
    const shared = inAnimation && geometry === undefined && start === undefined && count === undefined && attribute.array instanceof Float32Array;
    if (!shared) return processAccessor.call(this, attribute, geometry, start, count);
    const { array, itemSize } = attribute;
    const key = hashOf(array, itemSize);
    const candidates = written.get(key) ?? [];
    const match = candidates.find((candidate) => sameValues(candidate.array, array));
    if (match) return match.index;
    const index = processAccessor.call(this, attribute);
    // A copy: the exporter's clip is a clone that is dropped afterwards, but nothing promises it.
    candidates.push({ array: array.slice(), index });
    written.set(key, candidates);
    return index;
  };
  return { afterParse: () => joinParts(writer.buffers) };
}

export function withCompactWritingOf(gltfExporter, write) {
  if (typeof gltfExporter?.register !== 'function' || typeof gltfExporter.unregister !== 'function') return write();
  gltfExporter.register(compactWriting);
  try {
    return write();
  } finally {
    gltfExporter.unregister(compactWriting);
  }
}
