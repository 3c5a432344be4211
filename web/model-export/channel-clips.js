// Pose functions that keep one channel of the scene's animation: they pose everything, then put
// back every other property as it was when the wrapper was made.

export function isEligibleNode(node) {
  return node.isMesh === true || node.isGroup === true || node.isLine === true;
}

// The snapshot is a list made once, so a call puts it back without walking the tree or looking
// nodes up; the nodes stay in the tree while the wrapper is used for one bake. `moving`, when
// given, holds every node the pose function can move: putting back the others changes nothing.
function snapshotEligible(root, fields, moving) {
  const snapshot = [];
  const keep = (node) => {
    if (!isEligibleNode(node)) return;
    const targets = fields.map((field) => node[field]);
    snapshot.push({ node, targets, saved: targets.map((value) => value.clone()) });
  };
  if (moving) for (const node of moving) keep(node);
  else root.traverse(keep);
  return snapshot;
}

// The bake's further arguments (the next frame, and the part of the figure it keys) go through to
// the pose; only the part's nodes are put back then, each part's list made once.
function channelWrapper(root, pose, fields, moving) {
  const snapshot = snapshotEligible(root, fields, moving);
  const parts = new WeakMap();
  const entriesFor = (part) => {
    if (!parts.has(part)) parts.set(part, snapshot.filter(({ node }) => part.moves(node)));
    return parts.get(part);
  };
  return (time, next, part) => {
    pose(time, next, part);
    for (const { targets, saved } of part ? entriesFor(part) : snapshot) {
      for (let f = 0; f < targets.length; f += 1) targets[f].copy(saved[f]);
    }
  };
}

export function createRotateOnlyAnimate(root, pose, moving) {
  return channelWrapper(root, pose, ['position', 'scale'], moving);
}

export function createOrbitOnlyAnimate(root, pose, moving) {
  return channelWrapper(root, pose, ['quaternion', 'scale'], moving);
}

export function createScaleOnlyAnimate(root, pose, moving) {
  return channelWrapper(root, pose, ['position', 'quaternion'], moving);
}

const NO_RECORDS = Object.freeze([]);

export function entranceRecords(node) {
  const records = node.userData?._animStates;
  return Array.isArray(records) ? records.filter((record) => record && 'containerAnimType' in record) : NO_RECORDS;
}

function someRecord(root, test) {
  let found = false;
  root.traverse((node) => {
    if (!found && entranceRecords(node).some(test)) found = true;
  });
  return found;
}

// An orbit entrance never ends and is no entrance that moves the circle in.
const NOT_MOVING = ['none', 'orbit', 'fadeIn', 'drawOn'];

export function hasContainerAnimation(root) {
  return someRecord(root, (record) => !NOT_MOVING.includes(record.containerAnimType));
}

export function hasFadeInAnimation(root) {
  return someRecord(root, (record) => record.containerAnimType === 'fadeIn');
}

export function hasDrawOnAnimation(root) {
  return someRecord(root, (record) => record.containerAnimType === 'drawOn');
}

export function createContainerMoveOnlyAnimate(root, pose, moving) {
  return hasContainerAnimation(root) ? createOrbitOnlyAnimate(root, pose, moving) : null;
}

// Nodes holding an entrance of the given kind, each with its first such record.
export function nodesWithEntrance(root, type) {
  const found = [];
  root.traverse((node) => {
    const record = entranceRecords(node).find((r) => r.containerAnimType === type);
    if (record) found.push({ node, record });
  });
  return found;
}
