import { AnimationClip, InterpolateDiscrete, VectorKeyframeTrack } from 'three';
import { JUMP, hasKeyframeChange, makeSafeNodeName, recordableNodes } from './bake.js';
import { nodesWithEntrance } from './channel-clips.js';
import { animationResetter, resetSnapshotNodes, snapshotPart } from './object-state.js';
import { nodesTheAnimationsMove } from './moving-nodes.js';

const HIDDEN = 0.001;
const UNHIDDEN = 1000;

function constantTrack(name, length, [x, y, z]) {
  return new VectorKeyframeTrack(name, [0, length], [x, y, z, x, y, z]);
}

// Scales a track of the clip in place, or adds one holding the given value so scaled.
function compensate(clip, name, length, value, factor) {
  const track = clip.tracks.find((candidate) => candidate.name === name);
  if (track) track.values = track.values.map((v) => v * factor);
  else clip.tracks.push(constantTrack(name, length, value.toArray().map((v) => v * factor)));
}

// A track holding the same value throughout, as two keys.
function steadied(track, length) {
  if (!track || hasKeyframeChange(track.values, track.getValueSize())) return track;
  return constantTrack(track.name, length, Array.from(track.values.subarray(0, 3)));
}

// Draw-on tracks for a clip of the given length, at most one a property of a node: the pieces
// pop in, the cut objects stay hidden (at a thousandth of the scale the bake gave them), and
// whatever hangs below a hidden object keeps its place and size.
function addDrawOnTracks(exporter, clip, prepared, length) {
  exporter._addSparseDrawOnTracks(clip, prepared.segmentParamsList, length);
  for (const hidden of prepared.hiddenLineObjects) {
    if (!hidden.name) makeSafeNodeName(hidden);
    const name = `${hidden.name}.scale`;
    const index = clip.tracks.findIndex((track) => track.name === name);
    if (index >= 0) {
      clip.tracks[index] = steadied(clip.tracks[index], length);
      continue;
    }
    const scale = prepared.hiddenScales?.get(hidden) ?? hidden.scale;
    clip.tracks.push(constantTrack(name, length, scale.toArray().map((v) => v * HIDDEN)));
  }
  for (const { node, position, scale } of prepared.underHidden ?? []) {
    if (!node.name) makeSafeNodeName(node);
    compensate(clip, `${node.name}.position`, length, position, UNHIDDEN);
    compensate(clip, `${node.name}.scale`, length, scale, UNHIDDEN);
  }
}

// The keys of a track up to `end`.
function cutAt(track, end) {
  let count = 0;
  while (count < track.times.length && track.times[count] <= end + 1e-9) count += 1;
  const size = track.getValueSize();
  const Kind = track.constructor;
  return new Kind(track.name, track.times.slice(0, count), track.values.slice(0, count * size), track.getInterpolation());
}

// A piece or whole item that the draw-on shows only after FullAction's end still pops in at its
// start. FullAction holds its last pose from its end on, so a piece that moves pops in as it
// stands there; a step track holds no motion and is kept whole.
function poppingInLate(track, cut, startT) {
  if (track.getInterpolation() === InterpolateDiscrete) return track;
  const size = track.getValueSize();
  const times = Array.from(cut.times);
  const values = Array.from(cut.values);
  const last = values.slice(values.length - size);
  if (startT - JUMP > times[times.length - 1]) {
    times.push(startT - JUMP);
    values.push(...last);
  }
  times.push(startT);
  values.push(...last.map((v) => v * UNHIDDEN));
  return new VectorKeyframeTrack(track.name, times, values, track.getInterpolation());
}

// FullAction shows the draw-on as DrawOn_Action does, up to its own end: both bakes sample the
// same times with the same motion, so the tracks of the pieces, of the whole items and of the
// hidden objects are DrawOn_Action's, cut there, but for the keys of the pieces shown later.
// What hangs below a hidden object keeps its own FullAction tracks, taken a thousand times.
function carryIntoFull(fullClip, drawOnClip, prepared, d) {
  const end = Math.max(0, ...fullClip.tracks.map((track) => track.times[track.times.length - 1]));
  const drawn = new Set();
  const starts = new Map();
  for (const { obj, startT } of prepared.segmentParamsList) {
    drawn.add(obj.name);
    starts.set(`${obj.name}.scale`, startT);
  }
  for (const hidden of prepared.hiddenLineObjects) drawn.add(hidden.name);
  const nodeOf = (track) => track.name.slice(0, track.name.lastIndexOf('.'));
  fullClip.tracks = fullClip.tracks.filter((track) => !drawn.has(nodeOf(track)));
  for (const track of drawOnClip.tracks) {
    if (!drawn.has(nodeOf(track))) continue;
    const cut = cutAt(track, end);
    const startT = starts.get(track.name);
    fullClip.tracks.push(startT > end + 1e-9 && Number.isFinite(startT) ? poppingInLate(track, cut, startT) : cut);
  }
  for (const { node, position, scale } of prepared.underHidden ?? []) {
    if (drawn.has(node.name)) continue;
    compensate(fullClip, `${node.name}.position`, d, position, UNHIDDEN);
    compensate(fullClip, `${node.name}.scale`, d, scale, UNHIDDEN);
  }
}

// The pieces stand in the tree from here on: their removal is handed over before any bake. The
// bake records them with their sources' motion; their steps are added as tracks.
function bakeDrawOn(exporter, root, d, fps, fullClip, onUndo) {
  const onAnimate = root.userData.onAnimate;
  const prepared = exporter._prepareDrawOnSegments(root, onAnimate, fps);
  onUndo(prepared.restore);
  if (!prepared.animate) {
    const grow = exporter._createDrawOnOnlyAnimate(root, onAnimate);
    return grow ? exporter._bakeAnimationDeep(root, d, fps, 'DrawOn_Action', grow) : null;
  }
  const length = prepared.effectiveDuration > 0 ? Math.max(prepared.effectiveDuration, d) : d;
  const excludeNodes = new Set();
  // A preparation without the carrying pose steps its pieces itself: they are left out. The
  // bake names them either way, in one pass with the nodes named before them.
  if (!prepared.carry) for (const { obj } of prepared.segmentParamsList) excludeNodes.add(obj.uuid);
  const pose = prepared.carry ?? prepared.animate;
  let clip = exporter._bakeAnimationDeep(root, length, fps, 'DrawOn_Action', pose, { excludeNodes, carriedBy: prepared.carriedBy });
  // Whole items count too: their tracks make the clip worth writing.
  if (!clip && prepared.segmentParamsList.length > 0) clip = new AnimationClip('DrawOn_Action', length, []);
  if (clip) {
    addDrawOnTracks(exporter, clip, prepared, length);
    if (fullClip) carryIntoFull(fullClip, clip, prepared, d);
  }
  prepared.rest?.();
  return clip;
}

// The clips of the richest profile, in the order they are written; clips without tracks are
// left out. Each bake starts from the pose at time 0 with fresh animation records. `onUndo`
// takes what must be undone once the file is written.
export function bakeClipSet(exporter, root, d, fps, snapshot, onUndo) {
  // Up to the draw-on's preparation the tree holds the snapshot's nodes and no others.
  const resetAnimations = animationResetter(root);
  let changing = snapshot;
  const fresh = () => {
    resetSnapshotNodes(changing);
    resetAnimations();
  };
  const onAnimate = root.userData.onAnimate;
  const clips = [];
  const keep = (clip) => {
    if (clip) clips.push(clip);
    return clip;
  };

  fresh();
  if (typeof onAnimate === 'function') onAnimate(0);
  keep(exporter._createStaticClip(root, 'Static'));
  if (typeof onAnimate !== 'function') return clips;
  // The bakes up to the draw-on record these nodes, named apart by the static clip.
  const recordable = recordableNodes(root);

  // FullAction poses everything, so what it moves, with the circles the fade-in emulation
  // scales, is all that leaves its rest pose in the channel clips: their bakes record, and
  // their wrappers put back, only these nodes. It is baked first and written in its place, and
  // itself records only what the animations and the emulation can move.
  fresh();
  const moved = new Set(nodesWithEntrance(root, 'fadeIn').map(({ node }) => node));
  const animated = nodesTheAnimationsMove(root);
  const candidates = animated ? new Set([...animated, ...moved]) : undefined;
  const full = exporter._bakeAnimationDeep(root, d, fps, 'FullAction', exporter._createFullWithIntroAnimate(root, onAnimate), { moved, candidates, recordable });
  // From here on no bake moves any other node.
  if (candidates) changing = snapshotPart(snapshot, candidates);
  const channels = [
    ['Rotate_Action', (r, pose) => exporter._createRotateOnlyAnimate(r, pose, moved)],
    ['Orbit_Action', (r, pose) => exporter._createOrbitOnlyAnimate(r, pose, moved)],
    ['Pulse_Action', (r, pose) => exporter._createScaleOnlyAnimate(r, pose, moved)],
    ['ContainerMove_Action', (r, pose) => exporter._createContainerMoveOnlyAnimate(r, pose, moved)],
    ['FadeIn_Action', (r, pose) => exporter._createFadeInOnlyAnimate(r, pose)],
  ];
  for (const [name, makeWrapper] of channels) {
    fresh();
    const wrapper = makeWrapper(root, onAnimate);
    if (wrapper) keep(exporter._bakeAnimationDeep(root, d, fps, name, wrapper, { candidates: moved, recordable }));
  }
  keep(full);

  if (exporter._hasDrawOnAnimation(root)) {
    fresh();
    keep(bakeDrawOn(exporter, root, d, fps, full, onUndo));
  }
  return clips;
}
