import { AnimationClip, VectorKeyframeTrack } from 'three';
import { makeSafeNodeName } from './bake.js';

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

// Draw-on tracks for a clip of the given length, at most one a property of a node: the pieces
// pop in, the cut objects stay hidden, and whatever hangs below a hidden object keeps its place
// and size.
function addDrawOnTracks(exporter, clip, prepared, length) {
  exporter._addSparseDrawOnTracks(clip, prepared.segmentParamsList, length);
  for (const hidden of prepared.hiddenLineObjects) {
    if (!hidden.name) makeSafeNodeName(hidden);
    const name = `${hidden.name}.scale`;
    clip.tracks = clip.tracks.filter((track) => track.name !== name);
    const scale = prepared.hiddenScales?.get(hidden) ?? hidden.scale;
    clip.tracks.push(constantTrack(name, length, scale.toArray().map((v) => v * HIDDEN)));
  }
  for (const { node, position, scale } of prepared.underHidden ?? []) {
    if (!node.name) makeSafeNodeName(node);
    compensate(clip, `${node.name}.position`, length, position, UNHIDDEN);
    compensate(clip, `${node.name}.scale`, length, scale, UNHIDDEN);
  }
}

// At rest the pieces are hidden, as before their start: the cut objects stand for themselves
// in every other clip.
function hidePieces(prepared, snapshot) {
  for (const { obj, targetScale } of prepared.segmentParamsList) {
    if (!snapshot.nodes.has(obj.uuid)) obj.scale.copy(targetScale).multiplyScalar(HIDDEN);
  }
}

// The pieces stand in the tree from here on: their removal is handed over before any bake.
function bakeDrawOn(exporter, root, d, fps, fullClip, snapshot, onUndo) {
  const onAnimate = root.userData.onAnimate;
  const prepared = exporter._prepareDrawOnSegments(root, onAnimate, fps);
  onUndo(prepared.restore);
  if (!prepared.animate) {
    const grow = exporter._createDrawOnOnlyAnimate(root, onAnimate);
    return grow ? exporter._bakeAnimationDeep(root, d, fps, 'DrawOn_Action', grow) : null;
  }
  const length = prepared.effectiveDuration > 0 ? Math.max(prepared.effectiveDuration, d) : d;
  const excludeNodes = new Set();
  for (const { obj } of prepared.segmentParamsList) {
    if (!obj.name) makeSafeNodeName(obj);
    excludeNodes.add(obj.uuid);
  }
  let clip = exporter._bakeAnimationDeep(root, length, fps, 'DrawOn_Action', prepared.animate, { excludeNodes });
  // Whole items count too: their tracks make the clip worth writing.
  if (!clip && prepared.segmentParamsList.length > 0) clip = new AnimationClip('DrawOn_Action', length, []);
  if (clip) addDrawOnTracks(exporter, clip, prepared, length);
  if (fullClip) addDrawOnTracks(exporter, fullClip, prepared, d);
  hidePieces(prepared, snapshot);
  return clip;
}

// The clips of the richest profile, in the order they are written; clips without tracks are
// left out. Each bake starts from the pose at time 0 with fresh animation records. `onUndo`
// takes what must be undone once the file is written.
export function bakeClipSet(exporter, root, d, fps, snapshot, onUndo) {
  const fresh = () => {
    exporter._resetObjectState(root, snapshot);
    exporter._resetAnimationUserData(root);
  };
  const onAnimate = root.userData.onAnimate;
  const clips = [];
  const keep = (clip) => {
    if (clip) clips.push(clip);
    return clip;
  };

  fresh();
  if (typeof onAnimate === 'function') onAnimate(0);
  root.updateMatrixWorld(true);
  keep(exporter._createStaticClip(root, 'Static'));
  if (typeof onAnimate !== 'function') return clips;

  const channels = [
    ['Rotate_Action', (r, pose) => exporter._createRotateOnlyAnimate(r, pose)],
    ['Orbit_Action', (r, pose) => exporter._createOrbitOnlyAnimate(r, pose)],
    ['Pulse_Action', (r, pose) => exporter._createScaleOnlyAnimate(r, pose)],
    ['ContainerMove_Action', (r, pose) => exporter._createContainerMoveOnlyAnimate(r, pose)],
    ['FadeIn_Action', (r, pose) => exporter._createFadeInOnlyAnimate(r, pose)],
  ];
  for (const [name, makeWrapper] of channels) {
    fresh();
    const wrapper = makeWrapper(root, onAnimate);
    if (wrapper) keep(exporter._bakeAnimationDeep(root, d, fps, name, wrapper));
  }

  fresh();
  const full = keep(exporter._bakeAnimationDeep(root, d, fps, 'FullAction', exporter._createFullWithIntroAnimate(root, onAnimate)));

  if (exporter._hasDrawOnAnimation(root)) {
    fresh();
    keep(bakeDrawOn(exporter, root, d, fps, full, snapshot, onUndo));
  }
  return clips;
}
