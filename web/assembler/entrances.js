// Circle entrances. They run on the animation time T itself (the circle's own speed does not
// apply). Each maker fixes its values at registration, puts the circle in its start state and
// returns one function of T.
import { isNumber, isRecord, numberOr } from './values.js';
import { subtreeMaterials } from './parts.js';
import { createEntranceState, pushAnimState } from './anim-state.js';

export function applyEasing(x, easing) {
  switch (easing) {
    case 'linear':
      return x;
    case 'easeIn':
      return x * x;
    case 'easeInOut':
      return x < 0.5 ? 2 * x * x : 1 - (2 - 2 * x) ** 2 / 2;
    default:
      return 1 - (1 - x) ** 2;
  }
}

const DEFAULT_DURATION = { fadeIn: 1.5, drawOn: 2 };
const MOVES = {
  rise: { axis: 'z', sign: -1 },
  drop: { axis: 'z', sign: 1 },
  slideLeft: { axis: 'x', sign: 1 },
  slideRight: { axis: 'x', sign: -1 },
};

function timing(type, anim) {
  const easing = anim.easing !== undefined && anim.easing !== null && anim.easing !== '' ? anim.easing : null;
  return {
    containerAnimDuration: isNumber(anim.duration) ? Math.max(0.01, anim.duration) : (DEFAULT_DURATION[type] ?? 1),
    containerAnimDelay: isNumber(anim.delay) ? Math.max(0, anim.delay) : 0,
    containerAnimEasing: easing ?? (type === 'drawOn' ? 'linear' : 'easeOut'),
  };
}

// Calls `pose` with the eased progress while the entrance runs and `finish` from its end on.
function timed(state, start, pose, finish) {
  return (T) => {
    const elapsed = T - state.containerAnimDelay;
    if (elapsed < 0) start();
    else if (elapsed >= state.containerAnimDuration) finish(T, elapsed - state.containerAnimDuration);
    else pose(applyEasing(elapsed / state.containerAnimDuration, state.containerAnimEasing));
  };
}

function postOrbitOf(anim) {
  const orbit = anim.postOrbit;
  if (!isRecord(orbit) || orbit.enabled === false) return null;
  return {
    centerX: numberOr(orbit.centerX, 0),
    centerY: numberOr(orbit.centerY, 0),
    radius: numberOr(orbit.radius, 1.5),
    speed: numberOr(orbit.speed, 1),
    phase: numberOr(orbit.phase, 0),
  };
}

// Shared end of the moving kinds: the final place, or the post-orbit around its own centre.
function finishMove(object, state, orbit, finalZ, placeFinal) {
  return (T, since) => {
    if (!orbit) {
      placeFinal();
      state.containerAnimCompleted = true;
      return;
    }
    const angle = orbit.phase + since * orbit.speed;
    object.position.x = orbit.centerX + Math.cos(angle) * orbit.radius;
    object.position.y = orbit.centerY + Math.sin(angle) * orbit.radius;
    object.position.z = finalZ;
    state.containerAnimCompleted = false;
  };
}

// A moving entrance with a post-orbit goes round at the post-orbit's speed once it has arrived,
// from the orbit's own start, to which it jumps on arrival.
function turningAfterArrival(animate, orbit) {
  if (!orbit) return animate;
  animate.turning = () => ({ rate: Math.abs(orbit.speed), varies: false });
  animate.motion = () => ({ turn: Math.abs(orbit.speed), bend: 0, wave: 0, size: 0, jumps: true, varies: false });
  return animate;
}

// `baseOpacityOf` gives a material's opacity from before any enclosing fade-in already zeroed it.
export function makeFadeIn(object, anim, baseOpacityOf, rememberBase) {
  const pairs = subtreeMaterials(object).map((material) => ({ material, base: baseOpacityOf(material) }));
  for (const pair of pairs) {
    rememberBase(pair.material, pair.base);
    pair.material.opacity = 0;
    pair.material.transparent = true;
  }
  const state = createEntranceState({
    containerAnimType: 'fadeIn',
    ...timing('fadeIn', anim),
    containerAnimCompleted: false,
    lastTime: null,
  });
  pushAnimState(object, state);
  const write = (factor) => {
    for (const pair of pairs) pair.material.opacity = pair.base * factor;
  };
  return timed(
    state,
    () => write(0),
    (e) => write(e),
    () => {
      write(1);
      state.containerAnimCompleted = true;
    },
  );
}

function elementCount(geometry) {
  if (geometry.index) return geometry.index.count;
  return geometry.attributes?.position?.count ?? 0;
}

export function makeDrawOn(object, anim) {
  const seen = new Set();
  const items = [];
  object.traverse((node) => {
    const geometry = node.geometry;
    if (!geometry || seen.has(geometry)) return;
    seen.add(geometry);
    const count = elementCount(geometry);
    if (count > 0) items.push({ geometry, count });
  });
  for (const item of items) item.geometry.setDrawRange(0, 0);
  const state = createEntranceState({
    containerAnimType: 'drawOn',
    ...timing('drawOn', anim),
    containerAnimCompleted: false,
    lastTime: null,
  });
  pushAnimState(object, state);
  return timed(
    state,
    () => {
      for (const item of items) item.geometry.setDrawRange(0, 0);
    },
    (e) => {
      for (const item of items) item.geometry.setDrawRange(0, Math.ceil(item.count * e));
    },
    () => {
      for (const item of items) item.geometry.setDrawRange(0, Infinity);
      state.containerAnimCompleted = true;
    },
  );
}

export function makeMove(object, type, anim) {
  const { axis, sign } = MOVES[type];
  const distance = numberOr(anim.distance, 2);
  const finalValue = object.position[axis];
  const finalZ = object.position.z;
  const startValue = finalValue + sign * distance;
  object.position[axis] = startValue;
  const state = createEntranceState({
    containerAnimType: type,
    containerAnimAxis: axis,
    containerAnimSign: sign,
    containerAnimStartValue: startValue,
    containerAnimFinalValue: finalValue,
    containerAnimDistance: distance,
    ...timing(type, anim),
    containerAnimCompleted: false,
    lastTime: null,
  });
  pushAnimState(object, state);
  const orbit = postOrbitOf(anim);
  const animate = timed(
    state,
    () => {
      object.position[axis] = startValue;
    },
    (e) => {
      object.position[axis] = startValue - sign * distance * e;
    },
    finishMove(object, state, orbit, finalZ, () => {
      object.position[axis] = finalValue;
    }),
  );
  return turningAfterArrival(animate, orbit);
}

export function makeDeploy(object, anim) {
  const start = { x: numberOr(anim.startX, 0), y: numberOr(anim.startY, 0), z: numberOr(anim.startZ, 0) };
  const final = { x: object.position.x, y: object.position.y, z: object.position.z };
  object.position.set(start.x, start.y, start.z);
  const state = createEntranceState({
    containerAnimType: 'deploy',
    containerAnimStartX: start.x,
    containerAnimStartY: start.y,
    containerAnimStartZ: start.z,
    containerAnimFinalX: final.x,
    containerAnimFinalY: final.y,
    containerAnimFinalZ: final.z,
    ...timing('deploy', anim),
    containerAnimCompleted: false,
    lastTime: null,
  });
  pushAnimState(object, state);
  const orbit = postOrbitOf(anim);
  const animate = timed(
    state,
    () => object.position.set(start.x, start.y, start.z),
    (e) => {
      object.position.x = start.x + (final.x - start.x) * e;
      object.position.y = start.y + (final.y - start.y) * e;
      object.position.z = start.z + (final.z - start.z) * e;
    },
    finishMove(object, state, orbit, final.z, () => object.position.set(final.x, final.y, final.z)),
  );
  return turningAfterArrival(animate, orbit);
}

// Keeps circling its place; the step since the previous call is not clamped.
export function makeOrbit(object, anim) {
  const centreX = object.position.x;
  const centreY = object.position.y;
  const state = createEntranceState({
    containerAnimType: 'orbit',
    orbitRadius: numberOr(anim.orbitRadius, 1.5),
    orbitSpeed: numberOr(anim.orbitSpeed, 1),
    orbitAngle: 0,
    lastTime: null,
  });
  pushAnimState(object, state);
  const animate = (T) => {
    if (state.lastTime === null || state.lastTime === undefined) state.lastTime = T;
    state.orbitAngle += (T - state.lastTime) * state.orbitSpeed;
    state.lastTime = T;
    object.position.x = centreX + Math.cos(state.orbitAngle) * state.orbitRadius;
    object.position.y = centreY + Math.sin(state.orbitAngle) * state.orbitRadius;
  };
  animate.turning = () => ({ rate: Math.abs(state.orbitSpeed), varies: false });
  animate.motion = () => ({ turn: Math.abs(state.orbitSpeed), bend: 0, wave: 0, size: 0, orbit: Math.abs(state.orbitSpeed), jumps: false, varies: false });
  return animate;
}

export const MOVING_ENTRANCES = Object.keys(MOVES);
