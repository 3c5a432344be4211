import { hasDrawOnAnimation, nodesWithEntrance } from './channel-clips.js';
import { pieceOffsetOf, splitLineIntoSegments, splitMeshCircleIntoSectors, splitMeshRingIntoSectors } from './split.js';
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

// Cut but not yet added to the tree: a cut that fails leaves the tree as it was.
function cutCircle(circle, record, fps) {
  const { delay, duration } = entranceTiming(record, 2);
  const pieceCount = drawOnPieceCount(fps, duration);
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
      wholeItems.push({ obj: source, targetScale: source.scale.clone(), motion: source.scale.clone() });
      continue;
    }
    for (const piece of pieces) piece.scale.set(HIDDEN, HIDDEN, HIDDEN);
    const rest = pieces.map((piece) => ({ position: piece.position.clone(), quaternion: piece.quaternion.clone() }));
    groups.push({ parent: source.parent, source, pieces, rest, targetScale: source.scale.clone(), motion: source.scale.clone() });
    hidden.push({ source, scale: source.scale.clone() });
  }
  if (groups.length === 0 && wholeItems.length === 0) return null;
  return { groups, wholeItems, hidden, delay, duration };
}

function addPieces(entry) {
  for (const { parent, pieces } of entry.groups) for (const piece of pieces) parent.add(piece);
}

function removePieces(entries) {
  for (const entry of entries) for (const { parent, pieces } of entry.groups) for (const piece of pieces) parent.remove(piece);
}

function isInside(node, ancestor) {
  for (let up = node.parent; up; up = up.parent) if (up === ancestor) return true;
  return false;
}

// The viewer's outermost draw-on writes the draw ranges last, so it alone decides how the
// circles nested in it are drawn; they are cut once, with it.
function outermostDrawOns(root) {
  const found = nodesWithEntrance(root, 'drawOn');
  return found.filter(({ node }) => !found.some((other) => other.node !== node && isInside(node, other.node)));
}

// Evenly over the entrance, whatever easing the circle names.
function pieceStart(entry, i, b) {
  return entry.delay + (i / b) * entry.duration;
}

// The pose function only writes the scales it animates, so the scales hidden at the previous
// call are first put back to what it last gave them.
function unhide(entry) {
  for (const { source, motion } of entry.groups) source.scale.copy(motion);
  for (const { obj, motion } of entry.wholeItems) obj.scale.copy(motion);
}

// The pieces are siblings of their source: each stands at the source's pose of this moment,
// moved by its offset, at the source's scale, and so carries the source's own motion. The
// source is then hidden at a thousandth of that scale.
// A piece the bake does not key at this pose is left where it stands (`part`, when given, names
// the nodes it keys).
function carryEntry(entry, part) {
  for (const group of entry.groups) {
    const { source, pieces, motion } = group;
    motion.copy(source.scale);
    for (const piece of pieces) {
      if (part && !part.moves(piece)) continue;
      piece.position.copy(pieceOffsetOf(piece)).multiply(source.scale).applyQuaternion(source.quaternion).add(source.position);
      piece.quaternion.copy(source.quaternion);
      piece.scale.copy(source.scale);
    }
    source.scale.multiplyScalar(HIDDEN);
  }
  for (const item of entry.wholeItems) item.motion.copy(item.obj.scale);
}

// `time` is the animation time T, which the entry's delay and duration count in.
function stepEntry(entry, time) {
  for (const { pieces } of entry.groups) {
    pieces.forEach((piece, i) => {
      if (time < pieceStart(entry, i, pieces.length)) piece.scale.multiplyScalar(HIDDEN);
    });
  }
  for (const { obj } of entry.wholeItems) {
    if (time < entry.delay + entry.duration) obj.scale.multiplyScalar(HIDDEN);
  }
}

// The pieces as they stand outside the draw-on clips: where they were cut, hidden.
function restEntry(entry) {
  for (const { pieces, rest, targetScale } of entry.groups) {
    pieces.forEach((piece, i) => {
      piece.position.copy(rest[i].position);
      piece.quaternion.copy(rest[i].quaternion);
      piece.scale.copy(targetScale).multiplyScalar(HIDDEN);
    });
  }
}

// Start times in clip seconds: the animation time runs `timeScale` times as fast.
function segmentParams(entries, timeScale) {
  const list = [];
  for (const entry of entries) {
    for (const { pieces, targetScale } of entry.groups) {
      const childDur = entry.duration / Math.max(1, pieces.length) / Math.abs(timeScale);
      pieces.forEach((piece, i) => {
        const startT = secondsAt(pieceStart(entry, i, pieces.length), timeScale);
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

// A hidden object stands at a thousandth of its own scale, so whatever hangs directly below it
// (child layers, and the pieces of child layers cut with it) sits where it did with its position
// and scale taken a thousand times: exactly, whatever the hidden object's own scale.
function underHidden(hiddenObjects) {
  const list = [];
  for (const source of hiddenObjects) {
    for (const node of source.children) list.push({ node, position: node.position.clone(), scale: node.scale.clone() });
  }
  return list;
}

// glTF cannot animate draw ranges, so a drawn-on circle's lines, rings and discs are cut into
// pieces that pop in one after another while the cut objects stay hidden.
export function prepareDrawOnSegments(root, pose, fps = 30) {
  if (!hasDrawOnAnimation(root)) return { animate: null, restore: NOTHING };
  const entries = [];
  for (const { node, record } of outermostDrawOns(root)) {
    const entry = cutCircle(node, record, fps);
    if (entry) entries.push(entry);
  }
  if (entries.length === 0) return { animate: null, restore: NOTHING, hiddenLineObjects: [] };
  for (const entry of entries) addPieces(entry);

  const hiddenLineObjects = entries.flatMap((entry) => entry.hidden.map(({ source }) => source));
  const timeScale = timeScaleOf(root);
  const carry = (time, next, part) => {
    for (const entry of entries) unhide(entry);
    pose(time, next, part);
    for (const entry of entries) carryEntry(entry, part);
  };
  return {
    animate: (time, next) => {
      carry(time, next);
      for (const entry of entries) stepEntry(entry, time * timeScale);
    },
    // The same without the steps, which the bake adds as step tracks of their own.
    carry,
    rest: () => {
      for (const entry of entries) restEntry(entry);
    },
    restore: () => removePieces(entries),
    // Each piece moves with its source: the bake keys it as often as the source's motion asks.
    carriedBy: new Map(entries.flatMap((entry) => entry.groups.flatMap(({ source, pieces }) => pieces.map((piece) => [piece, source])))),
    hiddenLineObjects,
    hiddenScales: new Map(entries.flatMap((entry) => entry.hidden.map(({ source, scale }) => [source, scale]))),
    effectiveDuration: latestEnd(entries, timeScale),
    segmentParamsList: segmentParams(entries, timeScale),
    childLayerCompensations: compensations(hiddenLineObjects),
    underHidden: underHidden(hiddenLineObjects),
  };
}
