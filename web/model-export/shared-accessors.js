// three.js's exporter writes two accessors for every track, its times and its values, each with
// a buffer view and a part of the binary buffer of its own. The clips of a large figure hold
// tens of thousands of tracks, most with the same times and many with the same values (the
// static clip's unit scales), so for the time of `write` an animation accessor whose type and
// bytes match one already written is that one: glTF lets samplers share accessors, and every
// track reads back the same keys. The parts of the binary buffer are then joined into one, byte
// for byte, once every clip is processed: joining tens of thousands of parts took longer than
// writing them.

// The bits themselves are compared: a -0 and a 0, or two NaNs, are told apart as they are
// written. A hash of them finds the candidates.
function bitsOf(attribute) {
  const { array } = attribute;
  return array instanceof Float32Array ? new Uint32Array(array.buffer, array.byteOffset, array.length) : null;
}

function hashOf(bits, itemSize) {
  let hash = (2166136261 ^ itemSize) >>> 0;
  for (let i = 0; i < bits.length; i += 1) hash = Math.imul(hash ^ bits[i], 16777619);
  return `${itemSize}:${bits.length}:${hash >>> 0}`;
}

function sameBits(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i += 1) if (a[i] !== b[i]) return false;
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
  const processAccessor = writer.processAccessor;
  const processAnimation = writer.processAnimation;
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
    const bits = inAnimation && geometry === undefined && start === undefined && count === undefined ? bitsOf(attribute) : null;
    if (bits === null) return processAccessor.call(this, attribute, geometry, start, count);
    const key = hashOf(bits, attribute.itemSize);
    const candidates = written.get(key) ?? [];
    const match = candidates.find((candidate) => sameBits(candidate.bits, bits));
    if (match) return match.index;
    const index = processAccessor.call(this, attribute);
    // A copy: the exporter's clip is a clone that is dropped afterwards, but nothing promises it.
    candidates.push({ bits: bits.slice(), index });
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
