import { combinedMotion } from './sample-plan.js';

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

// Each node's own motion, from what the animations say of what they move (a stand-in takes the
// motion of the object it stands in for); `carriedBy` maps nodes that the pose function moves
// with another (the draw-on pieces) to that one. Null where the animations do not say: then every
// node moves as fast as the fastest turn the root names.
export function motionByNode(root, nodes, carriedBy = null) {
  const declare = root?.userData?.onAnimate?.motions;
  const motions = typeof declare === 'function' ? declare() : null;
  if (!Array.isArray(motions)) return null;
  const byTransform = new Map();
  for (const motion of motions) {
    for (const object of motion.objects) {
      for (const transform of [object.position, object.quaternion, object.scale]) {
        byTransform.set(transform, combinedMotion(byTransform.get(transform), motion));
      }
    }
  }
  const own = (node) => {
    let motion;
    for (const transform of [node.position, node.quaternion, node.scale]) {
      const found = byTransform.get(transform);
      if (found) motion = combinedMotion(motion, found);
    }
    return motion;
  };
  const byNode = new Map();
  for (const node of nodes) {
    const motion = own(node) ?? (carriedBy?.has(node) ? own(carriedBy.get(node)) : undefined);
    if (motion) byNode.set(node, motion);
  }
  return byNode;
}
