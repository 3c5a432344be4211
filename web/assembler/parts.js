// Walks over a layer object. A layer's "own parts" are its object and descendants down to, but
// not into, the objects of its child layers (marked `_isLayerRoot`).

export function materialsOf(object) {
  const material = object.material;
  if (!material) return [];
  return Array.isArray(material) ? material.filter(Boolean) : [material];
}

export function forEachOwnPart(object, visit) {
  visit(object);
  for (const child of object.children) {
    if (!child._isLayerRoot) forEachOwnPart(child, visit);
  }
}

// Every distinct material of the layer's own parts, in walk order.
export function ownMaterials(object) {
  const found = new Set();
  forEachOwnPart(object, (part) => {
    for (const material of materialsOf(part)) found.add(material);
  });
  return [...found];
}

// Every distinct material of the whole subtree, child layers included.
export function subtreeMaterials(object) {
  const found = new Set();
  object.traverse((node) => {
    for (const material of materialsOf(node)) found.add(material);
  });
  return [...found];
}

export function setOwnRenderOrder(object, order) {
  forEachOwnPart(object, (part) => {
    part.renderOrder = order;
  });
}
