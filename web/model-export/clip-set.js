import { AnimationClip } from 'three';
import { constantScaleTrack, hasScaleTrack, makeSafeNodeName } from './bake.js';

const HIDDEN = 0.001;

// Draw-on tracks for a clip of the given length: the pieces pop in, the cut objects stay hidden
// and child layers under them keep their own size.
function addDrawOnTracks(exporter, clip, prepared, length, replaceHiddenScale) {
  exporter._addSparseDrawOnTracks(clip, prepared.segmentParamsList, length);
  for (const hidden of prepared.hiddenLineObjects) {
    if (!hidden.name) continue;
    if (replaceHiddenScale) clip.tracks = clip.tracks.filter((track) => track.name !== `${hidden.name}.scale`);
    else if (hasScaleTrack(clip, hidden.name)) continue;
    clip.tracks.push(constantScaleTrack(hidden.name, length, HIDDEN, HIDDEN, HIDDEN));
  }
  for (const { node, scaleX, scaleY, scaleZ } of prepared.childLayerCompensations) {
    if (!node.name || hasScaleTrack(clip, node.name)) continue;
    clip.tracks.push(constantScaleTrack(node.name, length, scaleX, scaleY, scaleZ));
  }
}

// The pieces stand in the tree from here on: their removal is handed over before any bake.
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
  for (const { obj } of prepared.segmentParamsList) {
    if (!obj.name) makeSafeNodeName(obj);
    excludeNodes.add(obj.uuid);
  }
  let clip = exporter._bakeAnimationDeep(root, length, fps, 'DrawOn_Action', prepared.animate, { excludeNodes });
  // Whole items count too: their tracks make the clip worth writing.
  if (!clip && prepared.segmentParamsList.length > 0) clip = new AnimationClip('DrawOn_Action', length, []);
  if (clip) addDrawOnTracks(exporter, clip, prepared, length, false);
  if (fullClip) addDrawOnTracks(exporter, fullClip, prepared, d, true);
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
    keep(bakeDrawOn(exporter, root, d, fps, full, onUndo));
  }
  return clips;
}
