import { AnimationClip, InterpolateDiscrete, VectorKeyframeTrack } from 'three';
import { createRecorder } from './samples.js';
import { boundedStrides, samplePlan, strideOf, turningOf, widestGap } from './sample-plan.js';
import { motionByNode } from './moving-nodes.js';
import { staticClipOf } from './static-clip.js';

const safeTypes = new Map();

function safeType(type) {
  if (!safeTypes.has(type)) safeTypes.set(type, type.replace(/[^A-Za-z0-9_]/g, '_'));
  return safeTypes.get(type);
}

// Clips bind to nodes by name, so every recorded node gets a name that is stable across tries.
// Every bake names every node it records, several times an export over every node of large
// figures: the common uuid (eight digits, then a hyphen) takes no pattern, and a node named
// before whose uuid and type are the same keeps the very string.
const given = new WeakMap();

function giveName(node, uuid, type, id) {
  node.name = `node_${safeType(type)}_${id}`;
  given.set(node, { uuid, type, name: node.name });
  return node.name;
}

export function makeSafeNodeName(node) {
  const uuid = String(node.uuid ?? '');
  const type = String(node.type ?? '');
  const before = given.get(node);
  if (before !== undefined && before.uuid === uuid && before.type === type) {
    node.name = before.name;
    return node.name;
  }
  const hyphen = uuid.indexOf('-');
  return giveName(node, uuid, type, hyphen === -1 || hyphen >= 8 ? uuid.slice(0, 8) : uuid.replace(/-/g, '').slice(0, 8));
}

// The name the naming gave a node before, when its uuid and type are still those it was given for.
function heldName(node) {
  const before = given.get(node);
  return before !== undefined && before.uuid === String(node.uuid ?? '') && before.type === String(node.type ?? '') ? before.name : undefined;
}

// Names the nodes of a list as makeSafeNodeName does, apart: two nodes whose uuids begin alike
// would share a name, and a clip binds both their tracks to the first of them (an invalid file,
// and the second node standing still). Clips baked before bind to the names given before, so
// those stay; a node new to the naming whose name another node holds gets its whole uuid, and a
// count past that, and keeps that name from then on. `kept`, when given and named, keeps its
// name, which no other node of the list then takes.
function nameNodesApart(nodes, kept = null) {
  const taken = new Map();
  const claim = (node, name) => {
    if (taken.has(name) && taken.get(name) !== node) return false;
    taken.set(name, node);
    return true;
  };
  const newcomers = [];
  for (const node of nodes) {
    const held = node === kept && node.name ? node.name : heldName(node);
    if (held !== undefined && claim(node, held)) node.name = held;
    else newcomers.push(node);
  }
  for (const node of newcomers) {
    const name = makeSafeNodeName(node);
    if (claim(node, name)) continue;
    const uuid = String(node.uuid ?? '');
    const type = String(node.type ?? '');
    const whole = uuid.replace(/-/g, '');
    let id = whole;
    for (let count = 2; taken.has(`node_${safeType(type)}_${id}`); count += 1) id = `${whole}_${count}`;
    taken.set(giveName(node, uuid, type, id), node);
  }
}

export function isFiniteKeyframeArray(values) {
  for (let i = 0; i < values.length; i += 1) if (!Number.isFinite(values[i])) return false;
  return true;
}

export function hasKeyframeChange(values, stride) {
  if (values.length < stride * 2) return false;
  for (let i = stride; i < values.length; i += 1) {
    if (Math.abs(values[i] - values[i % stride]) > 1e-4) return true;
  }
  return false;
}

// A track that stays put is kept when it holds the node somewhere other than its rest pose (a
// circle whose fade-in starts after the clip stays hidden): without it the node shows at rest.
function differsFromRest(values, rest) {
  for (let i = 0; i < rest.length; i += 1) if (Math.abs(values[i] - rest[i]) > 1e-4) return true;
  return false;
}

function keepTrack(values, stride, rest) {
  return isFiniteKeyframeArray(values) && (hasKeyframeChange(values, stride) || (rest !== undefined && differsFromRest(values, rest)));
}

export function isDropTarget(node) {
  return node.userData?.isDropTarget === true;
}

function isRecordable(node, windowsCompat) {
  if (node.isMesh || node.isGroup) return true;
  return !windowsCompat && node.isLine === true;
}

// The nodes split by how often each is keyed: each node's stride (sample-plan.js) from its own
// motion, bounded over the bake. Where the animations do not say what moves how fast, every node
// takes the fastest turn the root names.
function keyClasses(root, nodes, n, step, carriedBy, onFallen) {
  const motions = motionByNode(root, nodes, carriedBy);
  const fallback = motions ? null : turningOf(root);
  const strideFor = (node) => {
    const motion = motions ? motions.get(node) : { turn: fallback.rate, bend: 0, wave: 0, size: 0, jumps: false, varies: fallback.varies };
    return motion ? strideOf(widestGap(motion), step) : 0;
  };
  const bounded = boundedStrides(nodes.map(strideFor), n, step);
  if (bounded.fallen > 0) onFallen?.(bounded.fallen);
  const summing = motions ? [...motions.values()].some((motion) => motion.varies) : fallback.varies;
  const plan = samplePlan(n, step, bounded.strides, summing);
  const classOf = bounded.strides.map((stride) => plan.strides.indexOf(stride));
  const members = plan.strides.map(() => []);
  nodes.forEach((node, i) => members[classOf[i]].push(i));
  return { plan, members, summing };
}

// The part of the figure a pose keys, when not all of it: `moves` holds for an object whose
// transform a keyed node holds (a stand-in shares its object's). One record a set of classes, so
// that the pose functions can keep what they make for it.
// A node carried with another (a draw-on piece) brings that one into the part: it is posed from it.
function partsOf(plan, members, nodes, carriedBy) {
  const parts = new Map();
  const add = (transforms, node) => transforms.add(node.position).add(node.quaternion).add(node.scale);
  return (keyed) => {
    if (keyed.length === plan.strides.length) return undefined;
    const key = keyed.join(',');
    if (!parts.has(key)) {
      const transforms = new Set();
      for (const c of keyed) {
        for (const i of members[c]) {
          add(transforms, nodes[i]);
          if (carriedBy?.has(nodes[i])) add(transforms, carriedBy.get(nodes[i]));
        }
      }
      parts.set(key, { moves: (object) => transforms.has(object.position) || transforms.has(object.quaternion) || transforms.has(object.scale) });
    }
    return parts.get(key);
  };
}

// Poses at every time of the plan and records each class of nodes at its own keys. A pose that
// keys nothing only adds to the speed curves' sums; one between two frames under a speed curve
// is shown between them; one that keys some classes poses only their part. Only local
// transforms are read, so the world matrices are not brought up to date between the samples.
function sampleKeys(root, recorders, classes, nodes, pose, carriedBy) {
  const { plan } = classes;
  const times = plan.keyCounts.map((count) => new Float64Array(count));
  const counts = plan.keyCounts.map(() => 0);
  const sum = classes.summing ? root.userData?.onAnimate?.summing?.() : null;
  const partOf = partsOf(plan, classes.members, nodes, carriedBy);
  for (const { time, classes: keyed, next } of plan.poses) {
    if (keyed.length === 0) {
      if (sum) sum(time);
      continue;
    }
    pose(time, next, partOf(keyed));
    for (const c of keyed) {
      times[c][counts[c]] = time;
      recorders[c].record(counts[c]);
      counts[c] += 1;
    }
  }
  return times;
}

// One recorder a class; the tracks come back node by node in the order of `nodes`.
function recordClasses(root, nodes, n, step, pose, options) {
  const classes = keyClasses(root, nodes, n, step, options.carriedBy, options.onFallen);
  const recorders = classes.members.map((list, c) => createRecorder(list.map((i) => nodes[i]), classes.plan.keyCounts[c]));
  if (options.first) pose(0);
  const times = sampleKeys(root, recorders, classes, nodes, pose, options.carriedBy);
  return {
    moved: () => recorders.flatMap((recorder) => recorder.moved()),
    tracks(keysFor) {
      const byNode = nodes.map(() => []);
      recorders.forEach((recorder, c) => recorder.tracks(times[c], keysFor, (i, track) => byNode[classes.members[c][i]].push(track)));
      return byNode.flat();
    },
  };
}

function steadyKeys(rest, keyCount) {
  const values = new Float32Array(keyCount * rest.length);
  for (let k = 0; k < keyCount; k += 1) values.set(rest, k * rest.length);
  return values;
}

// Half a step rounds up, as Math.round does for the positive counts met here.
function stepCount(duration, fps) {
  return Math.max(1, Math.round(duration * fps));
}

// The nodes a bake records, in walk order.
export function recordableNodes(root, windowsCompat = false, excluded = new Set()) {
  const nodes = [];
  root.traverse((node) => {
    if (isDropTarget(node) || excluded.has(node.uuid) || !isRecordable(node, windowsCompat)) return;
    nodes.push(node);
  });
  return nodes;
}

// `candidates`, when given, holds every node the pose function can move: the others stay at rest
// and so would get no track; they are named all the same. `recordable`, when given, is what
// `recordableNodes` gives for the tree as it is, every node named already: several bakes of one
// tree need not walk it each. `moved`, when given, receives every recorded node whose local
// transform left its rest value at some sample.
export function bakeAnimationDeep(root, duration, fps, clipName, pose, options = {}) {
  const animate = typeof pose === 'function' ? pose : root?.userData?.onAnimate;
  if (!root || typeof animate !== 'function') return null;
  const windowsCompat = options.windowsCompat === true;
  const excluded = options.excludeNodes instanceof Set ? options.excludeNodes : new Set();
  const n = stepCount(duration, fps);
  const step = 1 / fps;

  let nodes = options.recordable;
  if (!Array.isArray(nodes)) {
    // The nodes left out are named with the others all the same: tracks of their own, added
    // after the bake, bind to them.
    nodes = recordableNodes(root, windowsCompat);
    nameNodesApart(nodes);
    if (excluded.size > 0) nodes = nodes.filter((node) => !excluded.has(node.uuid));
  }
  if (nodes.length === 0) return null;
  if (options.candidates instanceof Set) nodes = nodes.filter((node) => options.candidates.has(node));

  // The rest pose is what the file holds outside the clip: the pose before the bake. A channel
  // that never leaves it neither changes nor differs from it, so it gets no track. The first call
  // only starts the step-driven animations; the keys begin with the next one.
  const recorded = recordClasses(root, nodes, n, step, animate, { ...options, first: true });
  if (options.moved instanceof Set) for (const node of recorded.moved()) options.moved.add(node);
  const tracks = recorded.tracks((values, size, rest) => (values !== null && keepTrack(values, size, rest()) ? values : null));
  return tracks.length > 0 ? new AnimationClip(clipName, duration, tracks) : null;
}

export function createStaticClip(root, clipName) {
  const nodes = recordableNodes(root);
  nameNodesApart(nodes);
  return nodes.length > 0 ? staticClipOf(nodes, clipName) : null;
}

export function bakeAnimationWindowsLegacy(root, duration = 2, fps = 20, options = {}) {
  const animate = root?.userData?.onAnimate;
  if (typeof animate !== 'function') return null;
  const n = stepCount(duration, fps);
  const step = 1 / fps;

  const nodes = [root];
  for (const child of root.children) if ((child.isMesh || child.isGroup) && !isDropTarget(child)) nodes.push(child);
  // The root keeps a name it has; named or not, it is named in one pass with its children, so
  // that none of them takes its name.
  nameNodesApart(nodes, root);
  const remembered = nodes.map((node) => ({
    node,
    position: node.position.clone(),
    quaternion: node.quaternion.clone(),
    scale: node.scale.clone(),
  }));

  const recorded = recordClasses(root, nodes, n, step, animate, { first: false, onFallen: options.onFallen });
  for (const { node, position, quaternion, scale } of remembered) {
    node.position.copy(position);
    node.quaternion.copy(quaternion);
    node.scale.copy(scale);
  }
  root.updateMatrixWorld(true);

  // No change test here: steady tracks stay.
  const tracks = recorded.tracks((values, size, rest, count) => {
    const keys = values ?? steadyKeys(rest(), count);
    return isFiniteKeyframeArray(keys) ? keys : null;
  });
  return tracks.length > 0 ? new AnimationClip(`baked_anim_${root.uuid}`, duration, tracks) : null;
}

const HIDDEN = 0.001;
// The jump of a merged track: a key this long before the start still shows the object hidden.
export const JUMP = 1e-3;

// Keys this close to a start count as at it: the file's 32-bit times could not tell them apart.
const AT_START = 1e-4;

// An object that already has a scale track keeps that one track: its values are held hidden up
// to the start, and the jump to shown falls within JUMP seconds of it.
function mergeStepIntoTrack(track, startT) {
  if (startT <= 0) return track;
  const stride = track.getValueSize();
  const valueAt = (time) => Array.from(track.createInterpolant().evaluate(time));
  const times = [];
  const values = [];
  const key = (time, value, factor) => {
    times.push(time);
    values.push(...value.map((v) => v * factor));
  };
  const before = startT - JUMP;
  let jumped = !Number.isFinite(startT);
  track.times.forEach((time, i) => {
    if (!jumped && time >= startT - AT_START) {
      if (before > (times.at(-1) ?? -Infinity) + AT_START) key(before, valueAt(before), HIDDEN);
      if (time > startT + AT_START) key(startT, valueAt(startT), 1);
      jumped = true;
    }
    key(time, Array.from(track.values.subarray(i * stride, (i + 1) * stride)), time < startT - AT_START ? HIDDEN : 1);
  });
  return new VectorKeyframeTrack(track.name, times, values, track.getInterpolation());
}

function stepTrack(name, shown, startT) {
  const hidden = shown.map((v) => v * HIDDEN);
  let times = [0];
  let values = shown;
  if (!Number.isFinite(startT)) values = hidden;
  else if (startT > 0) [times, values] = [[0, startT], [...hidden, ...shown]];
  return new VectorKeyframeTrack(name, times, values, InterpolateDiscrete);
}

// Step tracks: a piece is shown whole from its start on. glTF needs strictly increasing key
// times, so a piece shown from 0 gets its one key only, and one never shown (or not within the
// clip's `length`) its hidden key. An object whose scale the bake recorded keeps that one track:
// a steady one becomes a step track at its value, a changing one gets the step merged in.
export function addSparseDrawOnTracks(clip, segmentParamsList, length = Infinity) {
  const indexOf = new Map(clip.tracks.map((track, i) => [track.name, i]));
  for (const { obj, startT, targetScale } of segmentParamsList) {
    if (!obj?.name) continue;
    const name = `${obj.name}.scale`;
    const start = startT <= length ? startT : Infinity;
    const existing = indexOf.get(name);
    if (existing === undefined) {
      indexOf.set(name, clip.tracks.push(stepTrack(name, [targetScale.x, targetScale.y, targetScale.z], start)) - 1);
      continue;
    }
    const track = clip.tracks[existing];
    clip.tracks[existing] = hasKeyframeChange(track.values, 3) ? mergeStepIntoTrack(track, start) : stepTrack(name, Array.from(track.values.subarray(0, 3)), start);
  }
}
