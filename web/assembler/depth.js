// How deep a layer tree the assembly builds. Each level of layers is one level of objects in the
// scene graph, and the assembler's build, three.js's own walks over the graph (the matrix update,
// traverse and the release, the renderer's projection, the bounding boxes, the GLB exporter) and
// the callers of each recurse once a level. Measured here (bench/scene-depth.mjs, Node and
// headless Chromium, V8 compiling and interpreting only), the shallowest is the assembler's own
// build, at 2,000 to 2,170 levels; of three.js's walks the renderer's projection gives out first,
// at 3,760 objects, then the GLB exporter at 4,096. The editor's controls make trees a few levels
// deep, and files of 1,000 levels must build whole. Layers below the limit are skipped, each
// subtree with one error line, and the rest of the figure is built.
import { isRecord } from './values.js';

export const MAX_LAYER_DEPTH = 1200;

// Why a layer at this depth (1 for a top-level layer) is not built, or null when it is.
export function depthRefusal(depth) {
  if (depth <= MAX_LAYER_DEPTH) return null;
  return new Error(`the layer lies ${depth} levels deep, below the ${MAX_LAYER_DEPTH} levels a figure is built to`);
}

// Whether a masking circle lies anywhere in the lists or below them, hidden layers included, at
// any depth: a file may nest far deeper than the call stack reaches, so the walk keeps its own.
export function containsMaskLayer(layers) {
  const pending = Array.isArray(layers) ? [layers] : [];
  while (pending.length > 0) {
    for (const layer of pending.pop()) {
      if (!isRecord(layer)) continue;
      if (layer.type === 'Effect' && layer.style === 'MaskCircle') return true;
      if (Array.isArray(layer.children)) pending.push(layer.children);
    }
  }
  return false;
}
