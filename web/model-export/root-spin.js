import { AnimationClip, Quaternion, QuaternionKeyframeTrack, Vector3 } from 'three';

// Rotation keys are interpolated along the shorter arc, so a full turn needs keys less than half
// a turn apart: eight steps of an eighth.
const SPIN_STEPS = 8;
const Z_AXIS = new Vector3(0, 0, 1);

export function createRootSpinClip(root, duration = 2) {
  if (!root) return null;
  const length = Number.isFinite(duration) && duration > 0 ? duration : 2;
  if (!root.name) root.name = 'ArcanixRoot';
  const start = root.quaternion.clone();
  const times = [];
  const values = [];
  const turn = new Quaternion();
  for (let i = 0; i <= SPIN_STEPS; i += 1) {
    const fraction = i / SPIN_STEPS;
    // The turn is applied in the root's own frame: about the axis that stands upright.
    turn.setFromAxisAngle(Z_AXIS, fraction * 2 * Math.PI);
    const key = start.clone().multiply(turn);
    times.push(fraction * length);
    values.push(key.x, key.y, key.z, key.w);
  }
  const track = new QuaternionKeyframeTrack(`${root.name}.quaternion`, times, values);
  return new AnimationClip('Animation', length, [track]);
}

export function buildExternalClips(root, profile) {
  if (profile?.externalClipMode !== 'rootSpin') return null;
  const duration = typeof profile.duration === 'number' ? profile.duration : 2;
  const clip = createRootSpinClip(root, duration);
  return clip ? [clip] : null;
}
