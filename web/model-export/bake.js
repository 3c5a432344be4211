import { AnimationClip, InterpolateDiscrete, QuaternionKeyframeTrack, VectorKeyframeTrack } from 'three';

// Clips bind to nodes by name, so every recorded node gets a name that is stable across tries.
export function makeSafeNodeName(node) {
  const type = String(node.type ?? '').replace(/[^A-Za-z0-9_]/g, '_');
  const id = String(node.uuid ?? '').replace(/-/g, '').slice(0, 8);
  node.name = `node_${type}_${id}`;
  return node.name;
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

function createSampleSet(nodes) {
  return nodes.map((node) => ({
    node,
    position: [],
    quaternion: [],
    scale: [],
    rest: { position: node.position.toArray(), quaternion: node.quaternion.toArray(), scale: node.scale.toArray() },
  }));
}

function appendSamples(samples) {
  for (const sample of samples) {
    const { position, quaternion, scale } = sample.node;
    sample.position.push(position.x, position.y, position.z);
    sample.quaternion.push(quaternion.x, quaternion.y, quaternion.z, quaternion.w);
    sample.scale.push(scale.x, scale.y, scale.z);
  }
}

function sampleTracks(samples, times, keep) {
  const tracks = [];
  for (const { node, position, quaternion, scale, rest } of samples) {
    if (keep(position, 3, rest.position)) tracks.push(new VectorKeyframeTrack(`${node.name}.position`, times, position));
    if (keep(quaternion, 4, rest.quaternion)) tracks.push(new QuaternionKeyframeTrack(`${node.name}.quaternion`, times, quaternion));
    if (keep(scale, 3, rest.scale)) tracks.push(new VectorKeyframeTrack(`${node.name}.scale`, times, scale));
  }
  return tracks;
}

// Half a step rounds up, as Math.round does for the positive counts met here.
function stepCount(duration, fps) {
  return Math.max(1, Math.round(duration * fps));
}

export function bakeAnimationDeep(root, duration, fps, clipName, pose, options = {}) {
  const animate = typeof pose === 'function' ? pose : root?.userData?.onAnimate;
  if (!root || typeof animate !== 'function') return null;
  const windowsCompat = options.windowsCompat === true;
  const excluded = options.excludeNodes instanceof Set ? options.excludeNodes : new Set();
  const n = stepCount(duration, fps);
  const step = 1 / fps;

  const nodes = [];
  root.traverse((node) => {
    if (isDropTarget(node) || excluded.has(node.uuid) || !isRecordable(node, windowsCompat)) return;
    makeSafeNodeName(node);
    nodes.push(node);
  });
  if (nodes.length === 0) return null;

  // The rest pose is what the file holds outside the clip: the pose before the bake.
  const samples = createSampleSet(nodes);
  // The first call only starts the step-driven animations; the keys begin with the next one.
  animate(0);
  root.updateMatrixWorld(true);
  const times = [];
  for (let k = 0; k <= n; k += 1) {
    animate(k * step);
    root.updateMatrixWorld(true);
    times.push(k * step);
    appendSamples(samples);
  }
  const tracks = sampleTracks(samples, times, keepTrack);
  return tracks.length > 0 ? new AnimationClip(clipName, duration, tracks) : null;
}

export function createStaticClip(root, clipName) {
  const tracks = [];
  root.traverse((node) => {
    if (isDropTarget(node) || !isRecordable(node, false)) return;
    makeSafeNodeName(node);
    tracks.push(new VectorKeyframeTrack(`${node.name}.position`, [0], node.position.toArray()));
    tracks.push(new QuaternionKeyframeTrack(`${node.name}.quaternion`, [0], node.quaternion.toArray()));
    tracks.push(new VectorKeyframeTrack(`${node.name}.scale`, [0], node.scale.toArray()));
  });
  return tracks.length > 0 ? new AnimationClip(clipName, 0.033, tracks) : null;
}

export function bakeAnimationWindowsLegacy(root, duration = 2, fps = 20) {
  const animate = root?.userData?.onAnimate;
  if (typeof animate !== 'function') return null;
  const n = stepCount(duration, fps);
  const step = 1 / fps;

  if (!root.name) makeSafeNodeName(root);
  const nodes = [root];
  for (const child of root.children) {
    if ((child.isMesh || child.isGroup) && !isDropTarget(child)) {
      makeSafeNodeName(child);
      nodes.push(child);
    }
  }
  const remembered = nodes.map((node) => ({
    node,
    position: node.position.clone(),
    quaternion: node.quaternion.clone(),
    scale: node.scale.clone(),
  }));

  const samples = createSampleSet(nodes);
  const times = [];
  for (let k = 0; k <= n; k += 1) {
    animate(k * step);
    root.updateMatrixWorld(true);
    times.push(k * step);
    appendSamples(samples);
  }
  for (const { node, position, quaternion, scale } of remembered) {
    node.position.copy(position);
    node.quaternion.copy(quaternion);
    node.scale.copy(scale);
  }
  root.updateMatrixWorld(true);

  const tracks = sampleTracks(samples, times, isFiniteKeyframeArray);
  return tracks.length > 0 ? new AnimationClip(`baked_anim_${root.uuid}`, duration, tracks) : null;
}

const HIDDEN = 0.001;
// The jump of a merged track: a key this long before the start still shows the object hidden.
const JUMP = 1e-3;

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
    if (!jumped && time >= startT) {
      if (before > (times.at(-1) ?? -Infinity)) key(before, valueAt(before), HIDDEN);
      if (time > startT) key(startT, valueAt(startT), 1);
      jumped = true;
    }
    key(time, Array.from(track.values.subarray(i * stride, (i + 1) * stride)), time < startT ? HIDDEN : 1);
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
