// The library store: pure functions from library arrays to new library arrays. Only the first
// two touch storage; none changes its arguments.
import { jsonCopy, toJsonText } from '../model/index.js';

const isEntry = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const copyOf = (library) => (Array.isArray(library) ? library.slice() : []);
const nameOf = (entry) => (typeof entry?.name === 'string' ? entry.name : '');
const deepCopy = (value) => (value === undefined ? undefined : jsonCopy(value));

export function readLibraryArray(storage, key) {
  try {
    const text = storage ? storage.getItem(key) : null;
    if (typeof text !== 'string' || text === '') return [];
    const parsed = JSON.parse(text);
    return Array.isArray(parsed) ? parsed.filter(isEntry) : [];
  } catch {
    return [];
  }
}

// A library without JSON text (a document in it longer than a string may be) throws an error
// marked `unwritable`, before the storage is touched; a failing storage throws its own error.
// Both are the caller's to report.
export function writeLibraryArray(storage, key, library) {
  let text;
  try {
    text = toJsonText(library);
  } catch (cause) {
    throw Object.assign(new Error('the library cannot be written as text', { cause }), { unwritable: true });
  }
  storage.setItem(key, text);
}

export function makeUniqueName(names, base) {
  if (!names.has(base)) return base;
  for (let n = 2; ; n += 1) {
    const candidate = `${base} (${n})`;
    if (!names.has(candidate)) return candidate;
  }
}

export function createLibraryId(now = Date.now(), random = Math.random) {
  const fraction = random().toString(36).split('.')[1] ?? '';
  return `lib_${now}_${fraction.slice(0, 6)}`;
}

export function upsertLibraryEntry({ library, activeLibraryId, config, thumbnail, nowIso, fallbackName, createId = createLibraryId }) {
  const next = copyOf(library);
  const index = activeLibraryId ? next.findIndex((entry) => isEntry(entry) && entry.id === activeLibraryId) : -1;
  if (index >= 0) {
    const entry = next[index];
    next[index] = { ...entry, config, thumbnail, updatedAt: nowIso };
    return { library: next, activeLibraryId: entry.id, savedName: entry.name, updatedExisting: true };
  }
  const base = typeof config?.name === 'string' && config.name !== '' ? config.name : fallbackName;
  const name = makeUniqueName(new Set(next.map(nameOf)), base);
  const id = createId();
  next.unshift({ id, name, thumbnail, config, createdAt: nowIso, updatedAt: nowIso });
  return { library: next, activeLibraryId: id, savedName: name, updatedExisting: false };
}

export function removeLibraryEntry(library, id) {
  return copyOf(library).filter((entry) => isEntry(entry) && entry.id !== id);
}

export function duplicateLibraryEntry({ library, entryId, nowIso, fallbackName, createId = createLibraryId }) {
  const next = copyOf(library);
  const index = next.findIndex((entry) => isEntry(entry) && entry.id === entryId);
  if (index < 0) return next;
  const source = next[index];
  const base = typeof source.name === 'string' && source.name.trim() !== '' ? source.name : fallbackName;
  const names = new Set(next.map(nameOf));
  let name = `${base} (Copy)`;
  for (let n = 2; names.has(name); n += 1) name = `${base} (Copy ${n})`;
  const copy = {
    id: createId(),
    name,
    thumbnail: source.thumbnail,
    config: deepCopy(source.config),
    createdAt: nowIso,
    updatedAt: nowIso,
  };
  next.splice(index + 1, 0, copy);
  return next;
}

export function renameLibraryEntry(library, id, newName, nowIso) {
  const next = copyOf(library);
  const index = next.findIndex((entry) => isEntry(entry) && entry.id === id);
  if (index < 0) return { library: next, updated: false, name: null };
  const name = typeof newName === 'string' ? newName.trim() : '';
  if (name === '') return { library: next, updated: false, name: next[index].name };
  next[index] = { ...next[index], name, updatedAt: nowIso };
  return { library: next, updated: true, name };
}
