import { hasDrawOnAnimation, hasFadeInAnimation, nodesWithEntrance } from './channel-clips.js';

// glTF clips cannot fade materials, so a fade-in is shown as the circle growing from almost
// nothing (never 0: a zero scale breaks normals and some viewers' matrices).
const HIDDEN = 0.001;

function timingOf(record, fallbackDuration) {
  const delay = Number.isFinite(record.containerAnimDelay) ? record.containerAnimDelay : 0;
  const duration =
    Number.isFinite(record.containerAnimDuration) && record.containerAnimDuration > 0
      ? record.containerAnimDuration
      : fallbackDuration;
  return { delay, duration };
}

function growthWrapper(root, pose, type, fallbackDuration, factorAt) {
  const nodes = nodesWithEntrance(root, type).map(({ node, record }) => ({
    node,
    scale: node.scale.clone(),
    ...timingOf(record, fallbackDuration),
  }));
  return (time) => {
    pose(time);
    for (const { node, scale, delay, duration } of nodes) {
      let factor;
      if (time < delay) factor = HIDDEN;
      else if (time - delay >= duration) factor = 1;
      else factor = factorAt((time - delay) / duration);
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
