// The fewest objects and vertices a builder's loops make from a layer's params, read the way the
// builders read their counts, so the assembly can refuse a layer whose counts alone go beyond its
// budget before anything is built (a segmented ring of 100,000 arcs would take seconds first).
// Every figure is a lower bound: a layer refused here could never have fitted.

// Vertices of the pieces the loops repeat.
const RING_BAND = 130; // RingGeometry with 64 theta segments and 1 phi segment
const PETAL = 33; // a 32-sided outline
const TICK = 4; // PlaneGeometry
const DOT = 8; // CircleGeometry of 6 segments
const ORB = 12; // CircleGeometry of 10 segments

function or(value, fallback) {
  return value === undefined || value === null ? fallback : value;
}

// A count as the builders' loops see it; 0 where they would draw nothing or refuse it themselves
// (NaN, Infinity), so their own error stays the one reported.
function count(value, fallback, clamp = (n) => n) {
  const n = clamp(Number(or(value, fallback)));
  return Number.isFinite(n) && n > 0 ? n : 0;
}

const floorAtLeast = (least) => (n) => Math.max(least, Math.floor(n));
// `k < n` steps of a loop that does not round its count.
const stepsBelow = (n) => Math.ceil(n);
// `k <= n` steps.
const stepsUpTo = (n) => Math.floor(n) + 1;

const ring = (n, pieces, perPiece, fixed = 0) => ({ objects: 1 + pieces * n, vertices: fixed + perPiece * n });

const LEAST = {
  Ring_Segmented: (p) => ring(count(p.segments, 8, floorAtLeast(1)), 1, RING_BAND),
  Ring_Ornate: (p) => ring(count(p.tickCount, 36, floorAtLeast(1)), 1, TICK, 3 * RING_BAND),
  Shape_Polygon: (p) => ({ objects: 1, vertices: p.sides === undefined || p.sides === null ? 0 : stepsUpTo(count(p.sides, 0)) }),
  Shape_Hexagram: (p) => ({ objects: 3, vertices: 2 * stepsUpTo(count(p.vertices, 3, floorAtLeast(3))) }),
  Shape_Pentagram: (p) => ({ objects: 1, vertices: stepsUpTo(count(p.points, 5, floorAtLeast(5))) }),
  Shape_Flower: (p) => ring(stepsBelow(count(p.petals, 6)), 1, PETAL),
  Shape_Spirograph: (p) => ({ objects: 1, vertices: 50 * count(p.resolution, 360, floorAtLeast(60)) + 1 }),
  Rune_Ring: (p) => ring(stepsBelow(count(p.count, 0)), 1, 4),
  Rune_Box: (p) => ring(stepsBelow(count(p.count, 0)), 2, 5),
  Rune_Bits: (p) => ring(stepsBelow(count(p.count, 0)), 1, 4),
  Effect_Particles: (p) => ring(stepsBelow(count(p.count, 0)), 1, DOT),
  Effect_BurstRays: (p) => ring(stepsBelow(count(p.count, 8)), 1, 3),
  Effect_RisingOrbs: (p) => ring(stepsBelow(count(p.count, 6)), 1, ORB),
};

export function leastOutput(key, params) {
  return Object.hasOwn(LEAST, key) ? LEAST[key](params) : { objects: 1, vertices: 0 };
}
