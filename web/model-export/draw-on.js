import { hasDrawOnAnimation, nodesWithEntrance } from './channel-clips.js';
import { splitLineIntoSegments, splitMeshCircleIntoSectors, splitMeshRingIntoSectors } from './split.js';
import { entranceTiming, secondsAt, timeScaleOf } from './entrance-timing.js';

const HIDDEN = 0.001;
const NOTHING = () => {};

export function drawOnPieceCount(fps, duration) {
  return Math.max(16, Math.min(Math.floor((fps * duration) / 3), 48));
}

function cutObject(object, pieceCount) {
  if (object.isLine) return splitLineIntoSegments(object, pieceCount);
  const sectors = splitMeshRingIntoSectors(object, pieceCount);
  return sectors.length > 0 ? sectors : splitMeshCircleIntoSectors(object, pieceCount);
}

function cutCircle(circle, record, fps) {
  const { delay, duration } = entranceTiming(record, 2);
  const pieceCount = drawOnPieceCount(fps, duration);
  // Gathered before cutting: the pieces added to the tree are not cut again.
  const sources = [];
  circle.traverse((object) => {
    if (object !== circle && !object.isGroup && (object.isLine || object.isMesh)) sources.push(object);
  });
  const groups = [];
  const wholeItems = [];
  const hidden = [];
  for (const source of sources) {
    const pieces = source.parent ? cutObject(source, pieceCount) : [];
    if (pieces.length === 0) {
      wholeItems.push({ obj: source, targetScale: source.scale.clone() });
      continue;
    }
    for (const piece of pieces) {
      if (source.isLine) piece.scale.set(HIDDEN, HIDDEN, HIDDEN);
      source.parent.add(piece);
    }
    groups.push({ parent: source.parent, pieces, targetScale: source.scale.clone() });
    hidden.push(source);
  }
  if (groups.length === 0 && wholeItems.length === 0) return null;
  return {
    groups,
    wholeItems,
    hidden,
    delay,
    duration,
  };
}

// `time` is the animation time T, which the entry's delay and duration count in.
function poseEntry(entry, time) {
  for (const source of entry.hidden) source.scale.set(HIDDEN, HIDDEN, HIDDEN);
  for (const { pieces, targetScale } of entry.groups) {
    pieces.forEach((piece, i) => {
      const start = entry.delay + (i / pieces.length) * entry.duration;
      piece.scale.copy(targetScale);
      if (time < start) piece.scale.multiplyScalar(HIDDEN);
    });
  }
  for (const { obj, targetScale } of entry.wholeItems) {
    obj.scale.copy(targetScale);
    if (time < entry.delay + entry.duration) obj.scale.multiplyScalar(HIDDEN);
  }
}

// Start times in clip seconds: the animation time runs `timeScale` times as fast.
function segmentParams(entries, timeScale) {
  const list = [];
  for (const entry of entries) {
    for (const { pieces, targetScale } of entry.groups) {
      const childDur = entry.duration / Math.max(1, pieces.length) / Math.abs(timeScale);
      pieces.forEach((piece, i) => {
        const startT = secondsAt(entry.delay + (i / pieces.length) * entry.duration, timeScale);
        list.push({ obj: piece, startT, childDur, snap: true, targetScale: targetScale.clone() });
      });
    }
    for (const { obj, targetScale } of entry.wholeItems) {
      const startT = secondsAt(entry.delay + entry.duration, timeScale);
      list.push({ obj, startT, childDur: 0, snap: true, targetScale: targetScale.clone() });
    }
  }
  return list;
}

function latestEnd(entries, timeScale) {
  const ends = entries.map((entry) => secondsAt(entry.delay + entry.duration, timeScale)).filter(Number.isFinite);
  return ends.length > 0 ? Math.max(...ends) : 0;
}

function compensations(hiddenObjects) {
  const list = [];
  for (const source of hiddenObjects) {
    for (const child of source.children) {
      if (child._isLayerRoot !== true) continue;
      list.push({ node: child, scaleX: child.scale.x * 1000, scaleY: child.scale.y * 1000, scaleZ: child.scale.z * 1000 });
    }
  }
  return list;
}

// glTF cannot animate draw ranges, so a drawn-on circle's lines, rings and discs are cut into
// pieces that pop in one after another while the cut objects stay hidden.
export function prepareDrawOnSegments(root, pose, fps = 30) {
  if (!hasDrawOnAnimation(root)) return { animate: null, restore: NOTHING };
  const entries = [];
  for (const { node, record } of nodesWithEntrance(root, 'drawOn')) {
    const entry = cutCircle(node, record, fps);
    if (entry) entries.push(entry);
  }
  if (entries.length === 0) return { animate: null, restore: NOTHING, hiddenLineObjects: [] };

  const hiddenLineObjects = entries.flatMap((entry) => entry.hidden);
  const timeScale = timeScaleOf(root);
  return {
    animate: (time) => {
      pose(time);
      for (const entry of entries) poseEntry(entry, time * timeScale);
    },
    restore: () => {
      for (const entry of entries) for (const { parent, pieces } of entry.groups) for (const piece of pieces) parent.remove(piece);
    },
    hiddenLineObjects,
    effectiveDuration: latestEnd(entries, timeScale),
    segmentParamsList: segmentParams(entries, timeScale),
    childLayerCompensations: compensations(hiddenLineObjects),
  };
}
