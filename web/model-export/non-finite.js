// One number that is not finite (a layer whose radius came from a file as text) makes the whole
// file invalid, and importers refuse it. Such objects are left out of the file, with whatever
// hangs below them, and put back once it is written.

function isFiniteArray(array) {
  for (let i = 0; i < array.length; i += 1) if (!Number.isFinite(array[i])) return false;
  return true;
}

const finite3 = (v) => Number.isFinite(v.x) && Number.isFinite(v.y) && Number.isFinite(v.z);

// Read in place: this runs over every node of large figures.
function hasFiniteTransform(node) {
  return finite3(node.position) && finite3(node.scale) && finite3(node.quaternion) && Number.isFinite(node.quaternion.w);
}

function hasFiniteVertices(node) {
  const attributes = node.geometry?.attributes;
  if (!attributes) return true;
  return Object.values(attributes).every((attribute) => !attribute?.array || isFiniteArray(attribute.array));
}

function describe(node) {
  for (let up = node; up; up = up.parent) {
    if (up.userData?.layerId !== undefined) return `${node.type} of layer ${up.userData.layerId}`;
  }
  return node.type;
}

function isBelow(node, nodes) {
  for (let up = node.parent; up; up = up.parent) if (nodes.has(up)) return true;
  return false;
}

export function detachNonFinite(root) {
  const found = new Set();
  root.traverse((node) => {
    if (node === root || !node.parent || isBelow(node, found)) return;
    if (!hasFiniteTransform(node) || !hasFiniteVertices(node)) found.add(node);
  });
  const detached = [...found].map((node) => ({ node, parent: node.parent, index: node.parent.children.indexOf(node) }));
  for (const { node, parent } of detached) {
    console.warn(`[Export] Left out of the file, its positions are not finite numbers: ${describe(node)}`);
    parent.remove(node);
  }
  // Put back in walk order, so each takes its old place among its siblings.
  return () => {
    for (const { node, parent, index } of detached) {
      parent.children.splice(Math.min(index, parent.children.length), 0, node);
      node.parent = parent;
    }
  };
}
