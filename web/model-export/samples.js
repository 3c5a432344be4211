import { QuaternionKeyframeTrack, VectorKeyframeTrack } from 'three';

// Local transforms of many nodes at many sample times. Each channel keeps the Vector3 or
// Quaternion of every node, taken once, and the value it had when watching began (its rest
// value): the loops over the samples then read objects of one class, whatever the nodes' own
// classes, and compare with Object.is, so a node counts as moved only when a value really
// changed (a -0 for a 0 included).
const CHANNELS = [
  { field: 'position', size: 3, Track: VectorKeyframeTrack },
  { field: 'quaternion', size: 4, Track: QuaternionKeyframeTrack },
  { field: 'scale', size: 3, Track: VectorKeyframeTrack },
];

function read3(target, offset, v) {
  target[offset] = v.x;
  target[offset + 1] = v.y;
  target[offset + 2] = v.z;
}

function read4(target, offset, q) {
  target[offset] = q.x;
  target[offset + 1] = q.y;
  target[offset + 2] = q.z;
  target[offset + 3] = q.w;
}

function at3(v, rest, offset) {
  return Object.is(v.x, rest[offset]) && Object.is(v.y, rest[offset + 1]) && Object.is(v.z, rest[offset + 2]);
}

function at4(q, rest, offset) {
  return Object.is(q.x, rest[offset]) && Object.is(q.y, rest[offset + 1]) && Object.is(q.z, rest[offset + 2]) && Object.is(q.w, rest[offset + 3]);
}

// Plain loops with the property names written out: over tens of thousands of nodes of many
// classes, reading `node[field]` by a computed name took most of the time.
function watch(nodes) {
  const positions = new Array(nodes.length);
  const quaternions = new Array(nodes.length);
  const scales = new Array(nodes.length);
  for (let i = 0; i < nodes.length; i += 1) {
    const node = nodes[i];
    positions[i] = node.position;
    quaternions[i] = node.quaternion;
    scales[i] = node.scale;
  }
  return [positions, quaternions, scales].map((refs, c) => {
    const { field, size, Track } = CHANNELS[c];
    const rest = new Float64Array(refs.length * size);
    if (size === 4) for (let i = 0; i < refs.length; i += 1) read4(rest, i * 4, refs[i]);
    else for (let i = 0; i < refs.length; i += 1) read3(rest, i * 3, refs[i]);
    return { field, size, Track, refs, rest, keys: null };
  });
}

function recordChannel(channel, k, keyCount) {
  const { size, refs, rest, keys } = channel;
  const at = size === 4 ? at4 : at3;
  const read = size === 4 ? read4 : read3;
  for (let i = 0; i < refs.length; i += 1) {
    let values = keys[i];
    if (values === null) {
      if (at(refs[i], rest, i * size)) continue;
      // The file holds 32-bit floats: keys kept so take half the memory, and the track keeps them
      // without a copy.
      values = new Float32Array(keyCount * size);
      const restValue = rest.subarray(i * size, (i + 1) * size);
      for (let j = 0; j < k; j += 1) values.set(restValue, j * size);
      keys[i] = values;
    }
    read(values, k * size, refs[i]);
  }
}

// The keys of the nodes' local transforms over `keyCount` samples, one preallocated array per
// channel of a node. Most nodes of a large figure never move, so a channel gets its array only
// at the first sample that leaves its rest value, with the samples before filled in with that
// value; a channel that never leaves it keeps none (its keys are null).
export function createRecorder(nodes, keyCount) {
  const channels = watch(nodes);
  for (const channel of channels) channel.keys = new Array(nodes.length).fill(null);
  return {
    record(k) {
      for (const channel of channels) recordChannel(channel, k, keyCount);
    },
    // The nodes one of whose channels left its rest value at some sample.
    moved() {
      return nodes.filter((_, i) => channels.some(({ keys }) => keys[i] !== null));
    },
    // Tracks node by node, position, quaternion and scale each: `keysFor` (keys or null, the
    // value size, a function giving the rest value, the key count) gives the keys to write, or nothing.
    // `visit`, when given, takes each track with the index of its node instead.
    tracks(times, keysFor, visit = null) {
      const tracks = [];
      for (let i = 0; i < nodes.length; i += 1) {
        for (const { field, size, Track, rest, keys } of channels) {
          const values = keysFor(keys[i], size, () => rest.subarray(i * size, (i + 1) * size), times.length);
          if (!values) continue;
          const track = new Track(`${nodes[i].name}.${field}`, times, values);
          if (visit) visit(i, track);
          else tracks.push(track);
        }
      }
      return tracks;
    },
  };
}
