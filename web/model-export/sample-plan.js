// The times a bake poses the figure at, and which nodes it keys at each. Every node is keyed at
// the sample times k / fps; a node whose own motion those keys cannot carry is also keyed at
// every m-th display frame between them, m chosen by that node alone:
// - rotation keys are interpolated along the shorter arc and position keys along a straight
//   line, so neighbouring keys stay less than a quarter turn apart;
// - a speed curve bends the turn and a pulse is a sine: keys come close enough that the straight
//   line between them strays from the curve by at most a degree, or 1 % of the scale;
// - an orbit's position keys are joined by chords: keys close enough that a chord strays from the
//   circle by at most 1 % of its radius;
// - expand-and-fade and rising orbs jump back at each cycle's end: every display frame a key.
// Extra keys lie on the viewer's frames, at most one a frame: the viewer shows nothing between.
// A speed curve's turn is a sum over the calls of onAnimate, which the viewer makes once a frame:
// where one is summed, the figure is stepped at every frame, keyed or not, and a sample time
// between two frames is shown as it stands between them, summing nothing (see onAnimate).

export const FRAMES_A_SECOND = 60;
// The keys one bake may add to the sample times, over all its nodes. Past it the nodes that need
// the most fall back to the sample times, so that no figure runs out of memory.
export const EXTRA_KEY_BOUND = 1_000_000;

const QUARTER_TURN = Math.PI / 2;
const ANGLE_TOLERANCE = Math.PI / 180;
const SCALE_TOLERANCE = 0.01;
const SAME_TIME = 1e-6;
// A frame this close to a sample time is no key of its own: the file's 32-bit times could not
// tell the two apart, and glTF needs them strictly increasing.
const TOO_CLOSE = 1e-4;

const STILL = Object.freeze({ turn: 0, bend: 0, wave: 0, size: 0, orbit: 0, jumps: false, varies: false });

// The motion of a node moved by several animations: the fastest of each.
export function combinedMotion(a, b) {
  if (!a) return b;
  return {
    turn: Math.max(a.turn, b.turn),
    bend: Math.max(a.bend, b.bend),
    wave: Math.max(a.wave, b.wave),
    size: Math.max(a.size, b.size),
    orbit: Math.max(a.orbit ?? 0, b.orbit ?? 0),
    jumps: a.jumps || b.jumps,
    varies: a.varies || b.varies,
  };
}

const finiteOr0 = (value) => (Number.isFinite(value) && value > 0 ? value : 0);

// The widest gap between two keys, in seconds, that still carries the motion; Infinity where any
// keys do, 0 where only every frame does. A rate past the largest number bounds nothing.
export function widestGap(motion = STILL) {
  if (motion.jumps) return 0;
  let widest = Infinity;
  const turn = finiteOr0(motion.turn);
  const bend = finiteOr0(motion.bend);
  const wave = finiteOr0(motion.wave);
  const size = finiteOr0(motion.size);
  const orbit = finiteOr0(motion.orbit);
  if (turn > 0) widest = Math.min(widest, QUARTER_TURN / turn);
  // A straight line between two keys h apart strays from a curve by up to h² / 8 of its bend.
  if (bend > 0) widest = Math.min(widest, Math.sqrt((8 * ANGLE_TOLERANCE) / bend));
  if (wave > 0 && size > 0) widest = Math.min(widest, QUARTER_TURN / wave, Math.sqrt((8 * SCALE_TOLERANCE) / size) / wave);
  // A chord of an arc h long strays from it by up to h² / 8 of the radius, at a radian the unit.
  if (orbit > 0) widest = Math.min(widest, Math.sqrt(8 * SCALE_TOLERANCE) / orbit);
  return widest;
}

// Every how many display frames a node is keyed between the samples: 0 for the samples alone.
export function strideOf(widest, step) {
  if (!(widest < step)) return 0;
  return Math.max(1, Math.floor(widest * FRAMES_A_SECOND + 1e-9));
}

const frameOf = (time) => Math.round(time * FRAMES_A_SECOND);
const onFrame = (time) => Math.abs(time * FRAMES_A_SECOND - frameOf(time)) < SAME_TIME * FRAMES_A_SECOND;

// The frames strictly inside (0, end) that are not (nearly) sample times, every `stride`-th.
function framesOfStride(stride, n, step) {
  const frames = [];
  const end = n * step;
  for (let j = stride; j / FRAMES_A_SECOND < end - SAME_TIME; j += stride) {
    const time = j / FRAMES_A_SECOND;
    const k = Math.round(time / step);
    if (Math.abs(k * step - time) > TOO_CLOSE) frames.push(j);
  }
  return frames;
}

// Strides past the bound fall back to 0 for the nodes that need the most keys, and how many did.
export function boundedStrides(strides, n, step, bound = EXTRA_KEY_BOUND) {
  const extraOf = new Map();
  const extra = (stride) => {
    if (stride === 0) return 0;
    if (!extraOf.has(stride)) extraOf.set(stride, framesOfStride(stride, n, step).length);
    return extraOf.get(stride);
  };
  let total = 0;
  for (const stride of strides) total += extra(stride);
  if (total <= bound) return { strides, fallen: 0 };
  const order = strides.map((stride, i) => i).filter((i) => strides[i] > 0);
  order.sort((a, b) => extra(strides[b]) - extra(strides[a]) || a - b);
  const out = strides.slice();
  let fallen = 0;
  for (const i of order) {
    if (total <= bound) break;
    total -= extra(out[i]);
    out[i] = 0;
    fallen += 1;
  }
  return { strides: out, fallen };
}

// The poses of a bake of n steps of `step` seconds, in time order: each with its time, the
// classes keyed there (one class a stride, the samples alone first: `strides[c]`), and `next`,
// the frame after it where it lies between two frames under a summing speed curve. Poses keying
// nothing only sum. `keyCounts[c]` counts each class's keys.
export function samplePlan(n, step, nodeStrides, summing = false) {
  const strides = [0, ...new Set(nodeStrides.filter((stride) => stride > 0))].sort((a, b) => a - b);
  const byFrame = new Map();
  const poses = [];
  const all = strides.map((_, c) => c);
  for (let k = 0; k <= n; k += 1) {
    const time = k * step;
    const pose = { time, classes: all, next: undefined };
    if (onFrame(time)) byFrame.set(frameOf(time), pose);
    else if (summing) pose.next = (Math.floor(time * FRAMES_A_SECOND) + 1) / FRAMES_A_SECOND;
    poses.push(pose);
  }
  for (let c = 1; c < strides.length; c += 1) {
    for (const j of framesOfStride(strides[c], n, step)) {
      if (!byFrame.has(j)) {
        const pose = { time: j / FRAMES_A_SECOND, classes: [], next: undefined };
        byFrame.set(j, pose);
        poses.push(pose);
      }
      byFrame.get(j).classes.push(c);
    }
  }
  if (summing) {
    for (let j = 1; j / FRAMES_A_SECOND < n * step - SAME_TIME; j += 1) {
      if (!byFrame.has(j)) poses.push({ time: j / FRAMES_A_SECOND, classes: [], next: undefined });
    }
  }
  poses.sort((a, b) => a.time - b.time);
  const keyCounts = strides.map(() => 0);
  for (const pose of poses) for (const c of pose.classes) keyCounts[c] += 1;
  return { strides, poses, keyCounts };
}

// What the root's animations say of their turning: no turn where they say nothing.
export function turningOf(root) {
  const declare = root?.userData?.onAnimate?.turning;
  const turning = typeof declare === 'function' ? declare() : null;
  const rate = Number.isFinite(turning?.rate) ? Math.abs(turning.rate) : 0;
  return { rate, varies: turning?.varies === true && rate > 0 };
}
