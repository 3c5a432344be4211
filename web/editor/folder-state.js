// Open or closed state of the parameter folders, kept by folder path key across refreshes
// ("layers/ring-1", "layers/arcanix-1/children/ring-1/params", ...). The map lives for the
// page's life and is never stored.

// One map for the whole page: the parameter-panel record holds a reference to it, so it is
// edited in place and never replaced.
export const layerFolderOpenState = {};

function isNonEmptyText(value) {
  return typeof value === 'string' && value !== '';
}

// Tags the folder with its key and opens or closes it as the map says, else as the default.
export function applyFolderOpenState(folder, map, key, defaultOpen = false) {
  if (!folder || !map || !isNonEmptyText(key)) return;
  folder.__stateKey = key;
  const open = Object.prototype.hasOwnProperty.call(map, key) ? map[key] : defaultOpen;
  if (open === true) folder.open();
  else folder.close();
}

function isFolderClosed(folder) {
  if (typeof folder._closed === 'boolean') return folder._closed;
  return Boolean(folder.domElement?.classList?.contains('closed'));
}

// Depth-first, each folder before its contents, with a stack of its own.
function collectStates(panel, found) {
  const stack = [{ list: panel.children, index: 0 }];
  while (stack.length > 0) {
    const top = stack[stack.length - 1];
    if (!Array.isArray(top.list) || top.index >= top.list.length) {
      stack.pop();
      continue;
    }
    const child = top.list[top.index];
    top.index += 1;
    if (!child) continue;
    if (isNonEmptyText(child.__stateKey)) found.push([child.__stateKey, !isFolderClosed(child)]);
    stack.push({ list: child.children, index: 0 });
  }
}

// Records the state of every keyed folder below the panel; keys of folders that are not in
// the panel keep their old values.
export function captureFolderOpenState(panel, map) {
  if (!panel || !map) return;
  const found = [];
  collectStates(panel, found);
  for (const [key, open] of found) map[key] = open;
}

function usableLayer(layer) {
  return layer && typeof layer === 'object' && isNonEmptyText(layer.id);
}

// Every tree-path key of the layers: a nested layer appears only under its parents' path.
// Depth-first with a stack of its own, in the order a recursive walk would give.
export function collectLayerPaths(layers, prefix = 'layers', paths = new Set()) {
  if (!Array.isArray(layers)) return paths;
  const stack = [{ list: layers, prefix, index: 0 }];
  while (stack.length > 0) {
    const top = stack[stack.length - 1];
    if (top.index >= top.list.length) {
      stack.pop();
      continue;
    }
    const layer = top.list[top.index];
    top.index += 1;
    if (!usableLayer(layer)) continue;
    const key = `${top.prefix}/${layer.id}`;
    paths.add(key);
    if (Array.isArray(layer.children) && layer.children.length > 0) {
      stack.push({ list: layer.children, prefix: `${key}/children`, index: 0 });
    }
  }
  return paths;
}

// The paths of the given array's own layers. Every deeper path begins with one of them and a
// slash, so these alone decide what is on a path, at any depth and in linear time.
function topLevelPaths(layers, prefix) {
  const paths = new Set();
  if (!Array.isArray(layers)) return paths;
  for (const layer of layers) {
    if (usableLayer(layer)) paths.add(`${prefix}/${layer.id}`);
  }
  return paths;
}

// Keeps only the keys on the tree paths of existing layers and their sub-folders.
export function pruneFolderOpenState(map, layers, prefix = 'layers') {
  if (!map) return;
  const paths = topLevelPaths(layers, prefix);
  for (const key of Object.keys(map)) {
    if (!isOnPath(key, paths)) delete map[key];
  }
}

// The key itself or any of its leading "/"-separated parts names a tree path.
function isOnPath(key, paths) {
  if (paths.has(key)) return true;
  for (let end = key.indexOf('/'); end !== -1; end = key.indexOf('/', end + 1)) {
    if (paths.has(key.slice(0, end))) return true;
  }
  return false;
}
