// Per-layer animations. Each maker fixes its values at registration and returns one function of
// the animation time T (already scaled by the document's speed); S is the layer's theme speed.
import { isNumber, isRecord, numberOr } from './values.js';
import { subtreeMaterials } from './parts.js';
import { createMotionState, pushAnimState } from './anim-state.js';

const TAU = Math.PI * 2;

export function resolveSpeedScale(animation, scaledTime) {
  const curve = animation.speedCurve;
  if (!isRecord(curve) || curve.type !== 'sine') return 1;
  const amplitude = numberOr(curve.amplitude, 0);
  const frequency = numberOr(curve.frequency, 1);
  const phase = numberOr(curve.phase, 0);
  const offset = numberOr(curve.offset, 1);
  return offset + amplitude * Math.sin(TAU * frequency * scaledTime + phase);
}

// The largest size of the speed-curve factor, and whether the factor changes with time.
export function speedScaleRange(animation) {
  const curve = animation.speedCurve;
  if (!isRecord(curve) || curve.type !== 'sine') return { peak: 1, varies: false };
  const amplitude = numberOr(curve.amplitude, 0);
  const frequency = numberOr(curve.frequency, 1);
  return { peak: Math.abs(numberOr(curve.offset, 1)) + Math.abs(amplitude), varies: amplitude !== 0 && frequency !== 0 };
}

// (material, base opacity) pairs over the whole subtree, child layers included.
function gatherOpacities(object, baseOpacityOf) {
  return subtreeMaterials(object).map((material) => ({ material, base: baseOpacityOf(material) }));
}

function writeOpacities(pairs, factor) {
  for (const pair of pairs) pair.material.opacity = pair.base * factor;
}

// Rotation and orbit integrate over the step since the previous call; the pulse is posed from T.
// With `nextT`, the call shows the moment T between the previous call and one at nextT, as a
// mixer would between those two frames, and sums nothing: the turn the next call adds is shared
// out in proportion, so a moment off the viewer's frames changes no speed curve's sum.
export function makeMotionAnimation(object, animation, S) {
  const rotates = isNumber(animation.rotateSpeed);
  const orbits = isNumber(animation.orbitSpeed) && isNumber(animation.orbitRadius);
  const pulses = animation.pulseEnabled === true && isNumber(animation.pulseSpeed) && isNumber(animation.pulseMagnitude);
  const baseRotationZ = object.rotation.z;
  const baseX = object.position.x;
  const baseY = object.position.y;
  const baseScale = object.scale.clone();
  const state = createMotionState(numberOr(animation.orbitPhase, 0));
  pushAnimState(object, state);

  const animate = (T, nextT) => {
    const peek = nextT !== undefined && state.lastTime !== null && state.lastTime !== undefined && nextT > state.lastTime;
    if (state.lastTime === null || state.lastTime === undefined) state.lastTime = T;
    let rotateAngle = state.rotateAngle;
    let orbitAngle = state.orbitAngle;
    if (peek) {
      const span = nextT - state.lastTime;
      const share = Math.min(1, Math.max(0, T - state.lastTime) / span);
      const k = resolveSpeedScale(animation, nextT * S);
      if (rotates) rotateAngle += share * span * S * numberOr(animation.rotateSpeed, 0) * k;
      if (orbits) orbitAngle += share * span * S * numberOr(animation.orbitSpeed, 0) * k;
    } else {
      const step = Math.max(0, T - state.lastTime);
      state.lastTime = T;
      const k = resolveSpeedScale(animation, T * S);
      if (rotates) rotateAngle = state.rotateAngle += step * S * numberOr(animation.rotateSpeed, 0) * k;
      if (orbits) orbitAngle = state.orbitAngle += step * S * numberOr(animation.orbitSpeed, 0) * k;
    }
    const v = T * S;
    if (rotates) {
      const stepDegrees = animation.rotateStep;
      let shown = rotateAngle;
      if (isNumber(stepDegrees) && stepDegrees > 0) {
        const unit = (stepDegrees * Math.PI) / 180;
        shown = Math.floor(shown / unit) * unit;
      }
      object.rotation.z = baseRotationZ + shown;
    }
    if (orbits) {
      const radius = numberOr(animation.orbitRadius, 0);
      object.position.x = baseX + Math.cos(orbitAngle) * radius;
      object.position.y = baseY + Math.sin(orbitAngle) * radius;
    }
    if (pulses) {
      const p = 1 + Math.sin(v * numberOr(animation.pulseSpeed, 0)) * numberOr(animation.pulseMagnitude, 0);
      object.scale.set(baseScale.x * p, baseScale.y * p, baseScale.z * p);
    }
  };
  // How fast the rotation or orbit can turn, in radians a unit of T, and whether its rate changes
  // with time: then how far it turns depends on how often it is called.
  animate.turning = () => {
    const { peak, varies } = speedScaleRange(animation);
    const rotation = rotates ? Math.abs(numberOr(animation.rotateSpeed, 0)) : 0;
    const orbit = orbits ? Math.abs(numberOr(animation.orbitSpeed, 0)) : 0;
    const rate = Math.abs(S) * peak * Math.max(rotation, orbit);
    return { rate, varies: varies && rate > 0 };
  };
  // How fast what it writes changes, a unit of T: the turn's rate, how fast that rate changes
  // (a speed curve), the pulse's angular rate and size (a share of the base scale), the orbit's
  // angular rate (its position runs along a circle), and whether it jumps (a rotation shown in steps).
  animate.motion = () => {
    const { rate, varies } = animate.turning();
    const stepped = rotates && isNumber(animation.rotateStep) && animation.rotateStep > 0 && rate > 0;
    const curve = animation.speedCurve;
    const speed = Math.max(rotates ? Math.abs(numberOr(animation.rotateSpeed, 0)) : 0, orbits ? Math.abs(numberOr(animation.orbitSpeed, 0)) : 0);
    const bend = varies ? S * S * speed * Math.abs(numberOr(curve.amplitude, 0)) * 2 * Math.PI * Math.abs(numberOr(curve.frequency, 1)) : 0;
    const wave = pulses ? Math.abs(S * numberOr(animation.pulseSpeed, 0)) : 0;
    const size = pulses ? Math.abs(numberOr(animation.pulseMagnitude, 0)) : 0;
    const orbit = orbits ? Math.abs(S) * speedScaleRange(animation).peak * Math.abs(numberOr(animation.orbitSpeed, 0)) : 0;
    return { turn: rate, bend, wave, size, orbit, jumps: stepped, varies };
  };
  return animate;
}

export function makeLightPillarAnimation(object, S, baseOpacityOf) {
  const pairs = gatherOpacities(object, baseOpacityOf);
  return (T) => {
    const s = T * S;
    writeOpacities(pairs, 0.65 + 0.25 * Math.sin(1.8 * s) + 0.1 * Math.sin(5.3 * s));
  };
}

function firstMaterial(object) {
  return Array.isArray(object.material) ? object.material[0] : object.material;
}

// Opacity goes to whatever material each orb carries at the call: the model export swaps them.
export function makeRisingOrbsAnimation(object, params, S) {
  const rate = numberOr(params.speed, 0.4);
  const height = numberOr(params.riseHeight, 2.5);
  const orbs = object.children.map((child) => {
    const material = firstMaterial(child);
    return {
      child,
      phase: numberOr(child.userData.phase, 0),
      baseZ: child.position.z,
      base: material && isNumber(material.opacity) ? material.opacity : 0.9,
    };
  });
  const animate = (T) => {
    const lift = T * S * rate;
    for (const orb of orbs) {
      const h = (lift + orb.phase) % 1;
      orb.child.position.z = orb.baseZ + h * height;
      const material = orb.child.material;
      if (!material) continue;
      const opacity = orb.base * Math.sin(h * Math.PI);
      if (Array.isArray(material)) for (const m of material) m.opacity = opacity;
      else material.opacity = opacity;
    }
  };
  // Each orb jumps back to its base at the end of a rise.
  animate.motion = () => ({ turn: 0, bend: 0, wave: 0, size: 0, jumps: rate * S !== 0, varies: false });
  return animate;
}

export function makeFlickerAnimation(object, animation, S, baseOpacityOf) {
  const rate = isNumber(animation.flickerSpeed) ? Math.max(0.1, animation.flickerSpeed) : 5;
  const depth = isNumber(animation.flickerIntensity) ? Math.max(0, animation.flickerIntensity) : 0.5;
  const pairs = gatherOpacities(object, baseOpacityOf);
  return (T) => {
    const n = Math.floor(T * S * rate);
    writeOpacities(pairs, 1 - depth * Math.abs(Math.sin(n * 127.1 + 311.7)));
  };
}

export function makeExpandFadeAnimation(object, animation, S, baseOpacityOf) {
  const endScale = isNumber(animation.expandScale) ? Math.max(1.01, animation.expandScale) : 1.5;
  const cycle = isNumber(animation.expandDuration) ? Math.max(0.1, animation.expandDuration) : 2;
  const phase = numberOr(animation.expandPhase, 0);
  const baseScale = object.scale.clone();
  const pairs = gatherOpacities(object, baseOpacityOf);
  const animate = (T) => {
    const h = ((T * S) / cycle + phase) % 1;
    const grow = 1 + (endScale - 1) * h;
    object.scale.set(baseScale.x * grow, baseScale.y * grow, baseScale.z * grow);
    writeOpacities(pairs, 1 - h);
  };
  // The scale jumps back at the end of each cycle.
  animate.motion = () => ({ turn: 0, bend: 0, wave: 0, size: 0, jumps: S !== 0, varies: false });
  return animate;
}
