// How deep a layer tree the assembly builds. Each level of layers is one level of objects in the
// scene graph, and the assembler's build, three.js's own walks over the graph (the matrix update,
// traverse and the release, the renderer's projection, the bounding boxes, the GLB exporter) and
// their callers all recurse once per level. Measured here (bench/scene-depth.mjs), the shallowest
// of them gives out at about 2,200 levels: the assembler's own build in Chromium before V8 has
// compiled it, then the renderer's projection at about 3,700 objects; the editor's controls make
// trees a few levels deep and the deepest document it keeps whole is 1,000 levels. Layers below
// the limit are skipped, each subtree with one error line, and the rest of the figure is built.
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
