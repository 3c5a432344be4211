import { BufferAttribute } from 'three';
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

// Over `length` values of `array` from `start`.
function hashOf(array, itemSize, start, length) {
  let hash = Math.imul((2166136261 ^ itemSize) >>> 0, 16777619) ^ length;
  for (let i = start; i < start + length; i += 1) {
    scratch[0] = array[i];
    hash = Math.imul(hash ^ scratchBits[0], 16777619);
  }
  return hash >>> 0;
}

function sameValues(kept, array, start, length) {
  if (kept.length !== length) return false;
  for (let i = 0; i < length; i += 1) if (!Object.is(kept[i], array[start + i])) return false;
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

// The accessor of each array of keys written so far, or of a run of values within an array.
// Arrays are kept, not copied: the exporter reads every clip within its parse call, and no
// clip's keys change meanwhile.
function keyAccessors(write) {
  const byHash = new Map();
  // The same array again (one times array serves every track of the static clip) needs no hash.
  const byArray = new Map();
  return (array, itemSize, start = 0, length = array.length) => {
    const whole = start === 0 && length === array.length;
    const same = whole ? byArray.get(array) : undefined;
    if (same !== undefined && same.itemSize === itemSize) return same.index;
    const hash = hashOf(array, itemSize, start, length);
    let candidates = byHash.get(hash);
    if (candidates === undefined) byHash.set(hash, (candidates = []));
    let match = candidates.find((candidate) => candidate.itemSize === itemSize && sameValues(candidate.array, array, start, length));
    if (match === undefined) {
      const values = whole ? array : array.slice(start, start + length);
      match = { array: values, itemSize, index: write(values, itemSize) };
      candidates.push(match);
    }
    if (whole) byArray.set(array, match);
    return match.index;
  };
}

// Only the writer made for this parse is changed; other parses keep three.js's own ways.
function compactWriting(writer) {
  if (typeof writer.processAccessor !== 'function' || typeof writer.processAnimation !== 'function') return {};
  const processAccessor = writer.processAccessor;
  const accessorOf = keyAccessors((array, itemSize) => processAccessor.call(writer, new BufferAttribute(array, itemSize)));
  const processAnimation = plainClipWriting(writer.processAnimation, accessorOf);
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
    return accessorOf(attribute.array, attribute.itemSize);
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
