// The copies of a repeated layer share what their builder made: each copy gets objects of its own
// (so its transform, user data and children are its own) over the first copy's geometries and
// materials. Whatever animates a material writes the same value into every copy's (the layer
// animations and entrances are functions of the time, and every copy of a layer has the same
// ones), so one material serves them all.
//
// A shared geometry or material has several users; releasing one user gives it back only when
// it was the last (see `releaseUse`).

const users = new WeakMap();

function resourcesOf(object) {
  const found = [];
  if (object.geometry) found.push(object.geometry);
  if (Array.isArray(object.material)) found.push(...object.material.filter(Boolean));
  else if (object.material) found.push(object.material);
  return found;
}

function addUser(resource) {
  users.set(resource, (users.get(resource) ?? 1) + 1);
}

function copyNode(source, counted) {
  const drawn = source.isMesh || source.isLine || source.isPoints;
  const copy = drawn ? new source.constructor(source.geometry, source.material) : new source.constructor();
  copy.copy(source, false);
  // three.js copies the quaternion and derives the angles from it (a 0 may come back as -0);
  // the angles the builder set give the same quaternion again.
  copy.rotation.copy(source.rotation);
  if (counted) for (const resource of resourcesOf(copy)) addUser(resource);
  for (const child of source.children) copy.add(copyNode(child, counted));
  return copy;
}

// A builder's object as it came (before any layer of it was placed or given children), kept to
// make the next copies from. It is no user of what it holds.
export function keepParts(object) {
  return copyNode(object, false);
}

// One more copy over the kept object's geometries and materials.
export function shareParts(kept) {
  return copyNode(kept, true);
}

// Called once for each object that gives a geometry or material up: true when no other user
// holds it, so it may be released.
export function releaseUse(resource) {
  const count = users.get(resource) ?? 1;
  if (count > 1) {
    users.set(resource, count - 1);
    return false;
  }
  users.delete(resource);
  return true;
}
