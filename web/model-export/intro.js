import { hasDrawOnAnimation, hasFadeInAnimation, nodesWithEntrance } from './channel-clips.js';
import { entranceTiming, secondsAt, timeScaleOf } from './entrance-timing.js';

// glTF clips cannot fade materials, so a fade-in is shown as the circle growing from almost
// nothing (never 0: a zero scale breaks normals and some viewers' matrices).
const HIDDEN = 0.001;

function growthWrapper(root, pose, type, fallbackDuration, factorAt) {
  const nodes = nodesWithEntrance(root, type).map(({ node, record }) => ({
    node,
    scale: node.scale.clone(),
    ...entranceTiming(record, fallbackDuration),
  }));
  const timeScale = timeScaleOf(root);
  return (time, next, part) => {
    pose(time, next, part);
    const T = time * timeScale;
    for (const { node, scale, delay, duration } of nodes) {
      let factor;
      if (T < delay) factor = HIDDEN;
      else if (T - delay >= duration) factor = 1;
      else factor = factorAt((T - delay) / duration);
      node.scale.copy(scale).multiplyScalar(factor);
    }
  };
}

// Always an ease-out, whatever easing the circle names.
function easeOutGrowth(progress) {
  return Math.max(HIDDEN, 1 - (1 - progress) ** 2);
}

export function createFadeInOnlyAnimate(root, pose) {
  if (!hasFadeInAnimation(root)) return null;
  return growthWrapper(root, pose, 'fadeIn', 1.5, easeOutGrowth);
}

export function createFullWithIntroAnimate(root, pose) {
  return createFadeInOnlyAnimate(root, pose) ?? pose;
}

export function createDrawOnOnlyAnimate(root, pose) {
  if (!hasDrawOnAnimation(root)) return null;
  return growthWrapper(root, pose, 'drawOn', 2, (progress) => Math.max(HIDDEN, progress));
}

// The clip second by which every fade-in has ended, 0 without one; a fade-in that the clip's
// time never reaches (a negative speed) does not count.
export function fadeInEnd(root) {
  const timeScale = timeScaleOf(root);
  let end = 0;
  for (const { record } of nodesWithEntrance(root, 'fadeIn')) {
    const { delay, duration } = entranceTiming(record, 1.5);
    const seconds = secondsAt(delay + duration, timeScale);
    if (Number.isFinite(seconds)) end = Math.max(end, seconds);
  }
  return end;
}
