import { PropertyBinding } from 'three';

function nodesByKey(root) {
  const byKey = new Map();
  root.traverse((node) => {
    if (node === root) return;
    // The first node in walk order wins, as in three.js's own search.
    if (!byKey.has(node.name)) byKey.set(node.name, node);
    if (!byKey.has(node.uuid)) byKey.set(node.uuid, node);
  });
  return byKey;
}

// three.js's exporter finds each track's node by searching the whole tree, once a track: with
// thousands of objects and a track for each, most of an export went there. For the time of
// `write` the root's names answer from a map made once; other roots and names the map does not
// hold take the search as before. The exporter reads the clips synchronously inside its parse
// call, and the lookup is put back when that call returns.
export function withTrackTargetsOf(root, write) {
  const search = PropertyBinding.findNode;
  const byKey = nodesByKey(root);
  PropertyBinding.findNode = function findNode(searchRoot, name) {
    if (searchRoot === root && !root.skeleton) {
      if (name === undefined || name === '' || name === '.' || name === -1 || name === root.name || name === root.uuid) return root;
      const node = byKey.get(name);
      if (node) return node;
    }
    return search.call(this, searchRoot, name);
  };
  try {
    return write();
  } finally {
    PropertyBinding.findNode = search;
  }
}
