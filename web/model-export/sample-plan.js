// The times a bake poses the figure at, and which of them it keys. The keys are the sample times
// k / fps; two more kinds of time go between them:
// - Rotation keys are interpolated along the shorter arc and position keys along a straight
//   line, so where a rotation or orbit would turn a quarter turn or more between two samples,
//   keys are added between them, evenly, at a pace that keeps neighbours less than a quarter
//   turn apart at the fastest rate.
// - A speed curve's turn is a sum over the calls of onAnimate (the step times the factor at the
//   call), which the viewer makes once a display frame: where some rate changes with time, the
//   figure is also posed at every display frame between two samples, and the keys a fast turn
//   needs are taken from those frames, so that no further call changes the sum (past a quarter
//   turn a frame, every frame is a key, and none comes between).

const FRAMES_A_SECOND = 60;
const QUARTER_TURN = Math.PI / 2;
// Keys come about four a display frame at most: a turn faster than a quarter turn in that time
// shows in the viewer as a strobe, whichever way it goes.
const NARROWEST = 1 / (4 * FRAMES_A_SECOND);
const SAME_TIME = 1e-9;

// What the root's animations say of their turning: no turn where they say nothing.
export function turningOf(root) {
  const declare = root?.userData?.onAnimate?.turning;
  const turning = typeof declare === 'function' ? declare() : null;
  const rate = Number.isFinite(turning?.rate) ? Math.abs(turning.rate) : 0;
  return { rate, varies: turning?.varies === true && rate > 0 };
}

// The display frames strictly between a and b.
function framesBetween(a, b, into) {
  for (let j = Math.floor(a * FRAMES_A_SECOND) + 1; j / FRAMES_A_SECOND < b - SAME_TIME; j += 1) {
    if (j / FRAMES_A_SECOND > a + SAME_TIME) into.push(j / FRAMES_A_SECOND);
  }
}

// Times from a to b (both included) no further apart than `widest` allows: every gap of `times`
// that reaches it is split evenly.
function narrowed(times, widest) {
  if (widest === Infinity) return times;
  const out = [times[0]];
  for (let i = 1; i < times.length; i += 1) {
    const from = times[i - 1];
    const gap = times[i] - from;
    if (gap >= widest) {
      const parts = Math.floor(gap / widest) + 1;
      for (let part = 1; part < parts; part += 1) out.push(from + (part * gap) / parts);
    }
    out.push(times[i]);
  }
  return out;
}

// The pose times over n steps of `step` seconds, from 0, and which of them are keys: every
// sample time, and between two of them the fewest pose times that keep the keys less than a
// quarter turn apart.
export function samplePlan(n, step, { rate = 0, varies = false } = {}) {
  const widest = rate > 0 ? Math.max(QUARTER_TURN / rate, NARROWEST) : Infinity;
  const poses = [0];
  const keyed = [true];
  for (let k = 0; k < n; k += 1) {
    const a = k * step;
    const b = (k + 1) * step;
    const between = [a];
    const framed = varies && b - a > 1 / FRAMES_A_SECOND;
    if (framed) framesBetween(a, b, between);
    between.push(b);
    // A call between two display frames would change a speed curve's sum: keys come from the
    // frames alone, every frame past a quarter turn a frame, where the viewer strobes anyway.
    const times = framed ? between : narrowed(between, widest);
    let lastKey = a;
    for (let i = 1; i < times.length; i += 1) {
      const key = i === times.length - 1 || times[i + 1] - lastKey >= widest;
      poses.push(times[i]);
      keyed.push(key);
      if (key) lastKey = times[i];
    }
  }
  return { poses, keyed, keyCount: keyed.filter(Boolean).length };
}
