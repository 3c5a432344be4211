// The work one assembly may do. A file can multiply loops with repeats, nested repeats included,
// far past what any figure needs; every object a builder makes and every vertex it draws is
// counted here, kept or not, each copy of a repeated layer included (the copies share their
// geometries, see shared-parts.js, but each is posed and drawn), and the layer that would go past
// the budget is skipped. The editor's own controls make documents of 84,243 objects (a ring
// repeated 16 times holding 120 box glyphs repeated 16 times), of 9,218,340 vertices (the same
// ring holding a spirograph of 720 points a turn repeated 16 times) and of both at once (four
// nested rings at the repeat slider's 16: 69,907 objects and 9,087,524 vertices). The budget sits
// just above them; a document beyond it is built until the budget runs out, about as long as the
// heaviest of them takes (bench/hostile.js, bench/slider-documents.mjs).
import { MAX_LOOP_COUNT } from '../generators/index.js';
import { isRecord, recordOrNull } from './values.js';
import { depthRefusal } from './depth.js';

export const ASSEMBLY_BUDGET = Object.freeze({ objects: 100000, vertices: 10000000 });

export function createBudget(limits = ASSEMBLY_BUDGET) {
  return { maxObjects: limits.objects, maxVertices: limits.vertices, objects: 0, vertices: 0, least: new WeakMap() };
}

// The copy count of a layer's repeat (2.5 makes three copies), 1 when it is not repeated.
export function copyCount(layer) {
  const repeat = recordOrNull(layer.repeat);
  return repeat !== null && Number.isFinite(repeat.count) && repeat.count > 1 ? Math.ceil(repeat.count) : 1;
}

// The fewest objects a shown layer at this depth makes: one per copy of itself and of every shown
// layer below it that is built (see depth.js). Layers deeper than that are not counted, so the
// count recurses no deeper than the build does.
function leastObjects(budget, layer, depth) {
  if (!isRecord(layer) || layer.visible === false || depthRefusal(depth)) return 0;
  // A record may stand at several places of a tree made in code; its count holds for one depth.
  const known = budget.least.get(layer);
  if (known && known.depth === depth) return known.least;
  let perCopy = 1;
  if (Array.isArray(layer.children)) {
    for (const child of layer.children) perCopy += leastObjects(budget, child, depth + 1);
  }
  const least = copyCount(layer) * perCopy;
  budget.least.set(layer, { depth, least });
  return least;
}

function spentText(budget) {
  return `the document's budget of ${budget.maxObjects} objects and ${budget.maxVertices} vertices`;
}

// Why a repeated layer cannot be built at all, before any of it is: too many copies for a loop,
// or more objects than the budget has left. Null when it may be tried. `depth` is the layer's level.
export function repeatRefusal(budget, layer, copies, depth = 1) {
  if (copies > MAX_LOOP_COUNT) {
    return new Error(`repeat count ${layer.repeat.count} is above ${MAX_LOOP_COUNT}`);
  }
  const least = leastObjects(budget, layer, depth);
  if (least > budget.maxObjects - budget.objects) {
    return new Error(`${copies} copies make at least ${least} objects, beyond ${spentText(budget)}`);
  }
  return null;
}

export function usage(budget) {
  return { objects: budget.objects, vertices: budget.vertices };
}

// After the first copy of a repeated layer: whether the copies left, each as costly as the first,
// would go past the budget. Null when they fit.
export function copiesRefusal(budget, since, copiesLeft) {
  const objects = (budget.objects - since.objects) * copiesLeft;
  const vertices = (budget.vertices - since.vertices) * copiesLeft;
  if (objects > budget.maxObjects - budget.objects || vertices > budget.maxVertices - budget.vertices) {
    return new Error(`${copiesLeft + 1} copies of ${objects / copiesLeft} objects and ${vertices / copiesLeft} vertices go beyond ${spentText(budget)}`);
  }
  return null;
}

export function isSpent(budget) {
  return budget.objects >= budget.maxObjects || budget.vertices >= budget.maxVertices;
}

// Counts a builder's object (every node, and the points each mesh or line draws) and throws when
// the document has gone past its budget with it.
export function chargeParts(budget, object) {
  object.traverse((node) => {
    budget.objects += 1;
    if (node.isMesh || node.isLine || node.isPoints) {
      budget.vertices += node.geometry?.getAttribute('position')?.count ?? 0;
    }
  });
  if (budget.objects > budget.maxObjects || budget.vertices > budget.maxVertices) {
    throw new Error(`the layer goes beyond ${spentText(budget)}`);
  }
}

export function refuseWhenSpent(budget) {
  if (isSpent(budget)) throw new Error(`${spentText(budget)} is spent`);
}

// Before a builder runs: throws when what its counts make at the least (see least-output.js)
// would go past what the budget has left.
export function refuseBeyondLeast(budget, least) {
  if (least.objects > budget.maxObjects - budget.objects || least.vertices > budget.maxVertices - budget.vertices) {
    throw new Error(`the layer makes at least ${least.objects} objects and ${least.vertices} vertices, beyond ${spentText(budget)}`);
  }
}
