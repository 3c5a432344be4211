import { MaterialModifier } from './material-modifier.js';
import { applyWindowsCompatibility, createCompatMeshFromLine } from './ribbons.js';
import {
  addSparseDrawOnTracks,
  bakeAnimationDeep,
  bakeAnimationWindowsLegacy,
  createStaticClip,
  hasKeyframeChange,
  isFiniteKeyframeArray,
  makeSafeNodeName,
} from './bake.js';
import {
  captureObjectState,
  detachDropTargets,
  keepTransforms,
  materialOpacities,
  raiseOpacities,
  resetAnimationUserData,
  resetObjectState,
  writeOpacities,
} from './object-state.js';
import { detachNonFinite } from './non-finite.js';
import {
  createContainerMoveOnlyAnimate,
  createOrbitOnlyAnimate,
  createRotateOnlyAnimate,
  createScaleOnlyAnimate,
  hasContainerAnimation,
  hasDrawOnAnimation,
  hasFadeInAnimation,
} from './channel-clips.js';
import { createDrawOnOnlyAnimate, createFadeInOnlyAnimate, createFullWithIntroAnimate, fadeInEnd } from './intro.js';
import { prepareDrawOnSegments } from './draw-on.js';
import { splitLineIntoSegments, splitMeshCircleIntoSectors, splitMeshRingIntoSectors } from './split.js';
import { bakeClipSet } from './clip-set.js';
import { fitColorsToGltfRange } from './color-range.js';
import { withTrackTargetsOf } from './track-targets.js';
import { withCompactWritingOf } from './shared-accessors.js';
import { nodesTheAnimationsMove } from './moving-nodes.js';
import { EXTRA_KEY_BOUND } from './sample-plan.js';

function readOptions(options = {}) {
  const windowsCompat = options.windowsCompat === true;
  return {
    duration: Number.isFinite(options.duration) && options.duration > 0 ? options.duration : 4,
    fps: Number.isFinite(options.fps) && options.fps > 0 ? options.fps : 30,
    clipSet: options.multiAnimation !== false && !windowsCompat,
    windowsCompat,
    legacyWindowsBake: options.legacyWindowsBake === true,
    animationClips: Array.isArray(options.animationClips) ? options.animationClips : null,
  };
}

// Nothing the export does reads world matrices (the file holds local transforms): they are
// brought up to date once, when the root is put back after the bakes.
function poseAt(root, time) {
  const animate = root.userData?.onAnimate;
  if (typeof animate === 'function') animate(time);
}

// The transforms each root had when it first came to be written: a try that fails before its
// pose at 0 leaves the root at its end pose, and the next try must not take that for assembled.
const assembledPoses = new WeakMap();

function assembledPoseOf(root) {
  if (!assembledPoses.has(root)) assembledPoses.set(root, keepTransforms(root));
  return assembledPoses.get(root);
}

// Writes an assembled root as one GLB whose clips are baked from its procedural animations.
export class AnimationExporter {
  constructor(gltfExporter) {
    this.gltfExporter = gltfExporter;
    this.materialModifier = new MaterialModifier();
    this._keysFallen = null;
  }

  // Every temporary change to the root (ribbons, detached drop targets, draw-on pieces) is
  // undone once the file is written or whatever step fails, so the next try starts clean.
  async exportGLB(root, options = {}) {
    const opts = readOptions(options);
    const undoSteps = [];
    try {
      const clips = await this._prepareAndBake(root, opts, (undo) => undoSteps.push(undo));
      fitColorsToGltfRange(root);
      return await this._write(root, clips);
    } finally {
      for (const undo of undoSteps.reverse()) undo();
    }
  }

  async _prepareAndBake(root, opts, onUndo) {
    const d = opts.duration;
    // glTF clips cannot animate opacity, so every material is written at its object's visible
    // value: its opacity as assembled (before anything animates it) or, where a fade-in zeroed
    // it, once the fade-in has ended, waited for even past the clip. Posed there, the drawn-on
    // geometry is whole too. The ribbons and the preparation copy these values.
    const assembled = materialOpacities(root);
    const putBackAssembledPose = assembledPoseOf(root);
    this._resetAnimationUserData(root);
    poseAt(root, Math.max(d, fadeInEnd(root)));
    raiseOpacities(root, assembled);
    if (opts.windowsCompat) onUndo(this._applyWindowsCompatibility(root));
    await this.materialModifier.prepareForExport(root);
    // Some animations write whatever material their object holds (the rising orbs): the pose at
    // 0 must not leave those at a moment when they happen to be 0.
    const visible = materialOpacities(root);
    // An entrance's start writes only what it animates (a rise its Z), so the pose at 0 starts
    // from the assembled transforms, not from what the end pose left (a post-orbit's X and Y).
    putBackAssembledPose();
    this._resetAnimationUserData(root);
    poseAt(root, 0);
    writeOpacities(root, visible);
    onUndo(detachDropTargets(root));
    // Before any bake: no clip may name a node the file leaves out.
    onUndo(detachNonFinite(root));

    if (opts.animationClips && opts.animationClips.length > 0) {
      return opts.animationClips.filter((clip) => clip && clip.tracks.length > 0);
    }
    console.log('[AnimationExporter] Baking animations...');
    const snapshot = this._captureObjectState(root);
    // One line an export, however many of its clips hit the bound.
    let fallen = 0;
    this._keysFallen = (count) => (fallen = Math.max(fallen, count));
    try {
      if (opts.clipSet) return bakeClipSet(this, root, d, opts.fps, snapshot, onUndo);
      const clip = opts.legacyWindowsBake
        ? this._bakeAnimationWindowsLegacy(root, d, opts.fps)
        : this._bakeAnimationDeep(root, d, opts.fps, 'Animation', root.userData.onAnimate, {
            windowsCompat: opts.windowsCompat,
            candidates: nodesTheAnimationsMove(root) ?? undefined,
          });
      return clip ? [clip] : [];
    } finally {
      this._keysFallen = null;
      if (fallen > 0) console.warn(`[AnimationExporter] ${fallen} nodes move too fast for the ${EXTRA_KEY_BOUND.toLocaleString('en')} keys a clip may add: they keep the sample times alone`);
      this._resetObjectState(root, snapshot);
    }
  }

  _write(root, clips) {
    return new Promise((resolve, reject) => {
      const failed = (error) => {
        console.error('GLB Export Error:', error);
        reject(error);
      };
      const parseOptions = { binary: true, animations: clips, embedImages: true, trs: true };
      try {
        withTrackTargetsOf(root, () => withCompactWritingOf(this.gltfExporter, () => this.gltfExporter.parse(root, resolve, failed, parseOptions)));
      } catch (error) {
        failed(error);
      }
    });
  }

  _bakeAnimationDeep(root, duration, fps, clipName, pose, bakeOptions = {}) {
    const onFallen = bakeOptions.onFallen ?? this._keysFallen ?? undefined;
    return bakeAnimationDeep(root, duration, fps, clipName, pose, { ...bakeOptions, onFallen });
  }

  _createStaticClip(root, clipName) {
    return createStaticClip(root, clipName);
  }

  _bakeAnimationWindowsLegacy(root, duration = 2, fps = 20) {
    return bakeAnimationWindowsLegacy(root, duration, fps, { onFallen: this._keysFallen ?? undefined });
  }

  _addSparseDrawOnTracks(clip, segmentParamsList, duration) {
    addSparseDrawOnTracks(clip, segmentParamsList, duration);
  }

  _makeSafeNodeName(node, index) {
    return makeSafeNodeName(node, index);
  }

  _hasKeyframeChange(values, stride) {
    return hasKeyframeChange(values, stride);
  }

  _isFiniteKeyframeArray(values) {
    return isFiniteKeyframeArray(values);
  }

  _captureObjectState(root) {
    return captureObjectState(root);
  }

  _resetObjectState(root, snapshot, options) {
    resetObjectState(root, snapshot, options);
  }

  _resetAnimationUserData(root) {
    resetAnimationUserData(root);
  }

  _applyWindowsCompatibility(root) {
    return applyWindowsCompatibility(root);
  }

  _createCompatMeshFromLine(line) {
    return createCompatMeshFromLine(line);
  }

  _createRotateOnlyAnimate(root, pose, moving) {
    return createRotateOnlyAnimate(root, pose, moving);
  }

  _createOrbitOnlyAnimate(root, pose, moving) {
    return createOrbitOnlyAnimate(root, pose, moving);
  }

  _createScaleOnlyAnimate(root, pose, moving) {
    return createScaleOnlyAnimate(root, pose, moving);
  }

  _createContainerMoveOnlyAnimate(root, pose, moving) {
    return createContainerMoveOnlyAnimate(root, pose, moving);
  }

  _hasContainerAnimation(root) {
    return hasContainerAnimation(root);
  }

  _hasFadeInAnimation(root) {
    return hasFadeInAnimation(root);
  }

  _hasDrawOnAnimation(root) {
    return hasDrawOnAnimation(root);
  }

  _createFadeInOnlyAnimate(root, pose) {
    return createFadeInOnlyAnimate(root, pose);
  }

  _createFullWithIntroAnimate(root, pose) {
    return createFullWithIntroAnimate(root, pose);
  }

  _prepareDrawOnSegments(root, pose, fps = 30) {
    return prepareDrawOnSegments(root, pose, fps);
  }

  _splitLineIntoSegments(line, pieceCount) {
    return splitLineIntoSegments(line, pieceCount);
  }

  _splitMeshRingIntoSectors(mesh, pieceCount) {
    return splitMeshRingIntoSectors(mesh, pieceCount);
  }

  _splitMeshCircleIntoSectors(mesh, pieceCount) {
    return splitMeshCircleIntoSectors(mesh, pieceCount);
  }

  _createDrawOnOnlyAnimate(root, pose) {
    return createDrawOnOnlyAnimate(root, pose);
  }
}
