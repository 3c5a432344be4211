// The nodes of the tree that the root's own animations can move: the objects whose transforms
// they write, and whatever stands in for one of those, sharing its transform (ribbons, dashes).
// A bake that samples only these writes the same tracks as one that samples every node, since
// no other node leaves its rest pose. Null where the pose function does not say what it moves.
export function nodesTheAnimationsMove(root) {
  const declare = root?.userData?.onAnimate?.movingObjects;
  const objects = typeof declare === 'function' ? declare() : null;
  if (!Array.isArray(objects)) return null;
  const transforms = new Set();
  for (const object of objects) transforms.add(object.position).add(object.quaternion).add(object.scale);
  const nodes = new Set();
  root.traverse((node) => {
    if (transforms.has(node.position) || transforms.has(node.quaternion) || transforms.has(node.scale)) nodes.add(node);
  });
  return nodes;
}
