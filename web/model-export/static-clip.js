import { AnimationClip, QuaternionKeyframeTrack, VectorKeyframeTrack } from 'three';

// The static clip holds one key of every node's position, rotation and scale: tens of thousands
// of tracks for a large figure, where making the tracks and then reading them back took most of
// the export. The clip holds its keys as one array instead, and the writing reads them from
// there (see `staticKeysOf`); its tracks are made the first time anyone asks for them, as they
// would have been made before, and from then on they are what is written.
export const STATIC_FIELDS = [
  { field: 'position', offset: 0, size: 3, Track: VectorKeyframeTrack },
  { field: 'quaternion', offset: 3, size: 4, Track: QuaternionKeyframeTrack },
  { field: 'scale', offset: 7, size: 3, Track: VectorKeyframeTrack },
];

const compactKeys = new WeakMap();

// Every track holds its one key at 0 in the same array of times.
function makeTracks(nodes, names, values, times) {
  const tracks = [];
  nodes.forEach((node, i) => {
    for (const { field, offset, size, Track } of STATIC_FIELDS) {
      tracks.push(new Track(`${names[i]}.${field}`, times, values.slice(i * 10 + offset, i * 10 + offset + size)));
    }
  });
  return tracks;
}

// `nodes` are named already; their transforms are taken now, as Float32 values like any track's.
export function staticClipOf(nodes, clipName) {
  const names = nodes.map((node) => node.name);
  const values = new Float32Array(nodes.length * 10);
  nodes.forEach((node, i) => {
    node.position.toArray(values, i * 10);
    node.quaternion.toArray(values, i * 10 + 3);
    node.scale.toArray(values, i * 10 + 7);
  });
  const times = new Float32Array(1);
  const clip = new AnimationClip(clipName, 0.033, []);
  let tracks = null;
  Object.defineProperty(clip, 'tracks', {
    configurable: true,
    enumerable: true,
    get() {
      if (tracks === null) tracks = makeTracks(nodes, names, values, times);
      return tracks;
    },
    set(value) {
      tracks = value;
    },
  });
  compactKeys.set(clip, { names, values, times, untouched: () => tracks === null });
  return clip;
}

// The names and keys of a static clip whose tracks nobody has asked for, or null: ten values a
// node, its position, quaternion and scale, and the one time all keys share.
export function staticKeysOf(clip) {
  const keys = compactKeys.get(clip);
  return keys && keys.untouched() ? keys : null;
}
