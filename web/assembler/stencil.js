import { AlwaysStencilFunc, EqualStencilFunc, KeepStencilOp, NotEqualStencilFunc, ReplaceStencilOp } from 'three';
import { clamp, isNumber } from './values.js';
import { ownMaterials } from './parts.js';

// Masks write one shared reference value into the frame's stencil buffer; masked content then
// tests against it, whichever circle the mask belongs to.
export function applyStencilWriteForMask(object, ref, fill) {
  for (const material of ownMaterials(object)) {
    material.stencilWrite = true;
    material.stencilRef = ref;
    material.stencilFunc = AlwaysStencilFunc;
    material.stencilFail = ReplaceStencilOp;
    material.stencilZFail = ReplaceStencilOp;
    material.stencilZPass = ReplaceStencilOp;
    material.depthWrite = false;
    material.colorWrite = fill;
    material.transparent = true;
  }
}

export function applyStencilTestForMask(object, ref, mode) {
  for (const material of ownMaterials(object)) {
    material.stencilWrite = true; // in three.js this also switches the stencil test on
    material.stencilRef = ref;
    material.stencilFunc = mode === 'include' ? EqualStencilFunc : NotEqualStencilFunc;
    material.stencilFail = KeepStencilOp;
    material.stencilZFail = KeepStencilOp;
    material.stencilZPass = KeepStencilOp;
  }
}

// `themed`: materials that already carry their theme opacity, shared with an earlier copy of the
// layer; they are not scaled twice.
export function applyThemeOpacity(object, opacity, themed = new WeakSet()) {
  if (!isNumber(opacity)) return;
  const factor = clamp(opacity, 0, 1);
  for (const material of ownMaterials(object)) {
    if (themed.has(material)) continue;
    themed.add(material);
    if (!isNumber(material.opacity)) continue;
    material.opacity *= factor;
    material.transparent = true;
  }
}
