// The library panel and its actions over the stored library. Every action reads the library
// afresh from storage, so the list always shows what is actually kept.
import { jsonCopy, normalizeConfigArcanixs } from '../model/index.js';
import { setPhraseText } from '../editor/index.js';
import { initLibrarySplitter } from '../viewer/index.js';
import { resolveConfirm } from './file-bridge.js';
import {
  duplicateLibraryEntry,
  readLibraryArray,
  removeLibraryEntry,
  renameLibraryEntry,
  upsertLibraryEntry,
  writeLibraryArray,
} from './library.js';
import { LIBRARY_STORAGE_KEY, getPageStorage } from './storage.js';
import { updateWindowTitle } from './window-title.js';

const LOG_TAG = '[Library]';

// {state, t, rebuild, updateLayersGUI, captureLibraryThumbnail, newProject, resizeViewer},
// handed over once at start-up and read at every call.
let libraryDependencies = null;

export function setLibraryDependencies(record) {
  libraryDependencies = record;
}

function deps() {
  if (!libraryDependencies) throw new Error('library dependencies are not set');
  return libraryDependencies;
}

const nowIso = () => new Date().toISOString();
const deepCopy = (value) => jsonCopy(value);

function fallbackName() {
  return deps().state.language === 'ja' ? 'アルカニクス' : 'Arcanix';
}

function displayName(entry) {
  return typeof entry.name === 'string' && entry.name.trim() !== '' ? entry.name : fallbackName();
}

export function loadLibrary() {
  return readLibraryArray(getPageStorage(), LIBRARY_STORAGE_KEY);
}

// Answers whether the library was kept; a failure is logged, not thrown.
export function saveLibrary(library) {
  return keepLibrary(library).kept;
}

// As `saveLibrary`, with the cause of a failure: "document" when the library has no text to
// store (a document in it too large to be written), "storage" when the storage refused it.
function keepLibrary(library) {
  try {
    writeLibraryArray(getPageStorage(), LIBRARY_STORAGE_KEY, library);
    return { kept: true };
  } catch (error) {
    console.warn(`${LOG_TAG} save failed`, error);
    return { kept: false, cause: error?.unwritable ? 'document' : 'storage' };
  }
}

const FAILURE_TEXTS = { document: 'libraryDocumentFailed', storage: 'librarySaveFailed' };

// A library action whose write failed says why and changes nothing else in the page: the
// stored library is still the old one.
function storeLibrary(library) {
  const outcome = keepLibrary(library);
  if (!outcome.kept) globalThis.alert(deps().t(FAILURE_TEXTS[outcome.cause]));
  return outcome.kept;
}

export function saveToLibrary() {
  const { state, captureLibraryThumbnail } = deps();
  const library = loadLibrary();
  const now = nowIso();
  let thumbnail = '';
  try {
    thumbnail = captureLibraryThumbnail();
  } catch (error) {
    // The document is worth keeping without its picture.
    console.error(`${LOG_TAG} thumbnail failed`, error);
  }
  let config;
  try {
    config = deepCopy(state.config);
  } catch (error) {
    // The document has no JSON text: no entry can hold it, whatever room the storage has.
    console.warn(`${LOG_TAG} save failed`, error);
    globalThis.alert(deps().t(FAILURE_TEXTS.document));
    return;
  }
  const result = upsertLibraryEntry({
    library,
    activeLibraryId: state._activeLibraryId,
    config,
    thumbnail,
    nowIso: now,
    fallbackName: fallbackName(),
  });
  if (!storeLibrary(result.library)) return;
  state._activeLibraryId = result.activeLibraryId;
  renderLibraryPanel();
  updateWindowTitle(result.savedName);
}

export function loadFromLibrary(id) {
  const { state, rebuild, updateLayersGUI } = deps();
  const entry = loadLibrary().find((each) => each.id === id);
  if (!entry) return;
  state.config = normalizeConfigArcanixs(deepCopy(entry.config ?? null));
  state._activeLibraryId = id;
  rebuild();
  updateLayersGUI();
  renderLibraryPanel();
  updateWindowTitle(entry.name);
}

export function deleteFromLibrary(id) {
  const { state } = deps();
  const kept = storeLibrary(removeLibraryEntry(loadLibrary(), id));
  if (kept && state._activeLibraryId === id) {
    state._activeLibraryId = null;
    updateWindowTitle(null);
  }
  renderLibraryPanel();
}

export function duplicateInLibrary(id) {
  storeLibrary(duplicateLibraryEntry({ library: loadLibrary(), entryId: id, nowIso: nowIso(), fallbackName: fallbackName() }));
  renderLibraryPanel();
}

export function renameInLibrary(id, newName) {
  const { state } = deps();
  const result = renameLibraryEntry(loadLibrary(), id, newName, nowIso());
  const kept = storeLibrary(result.library);
  renderLibraryPanel();
  if (kept && state._activeLibraryId === id && result.name) updateWindowTitle(result.name);
}

const pad2 = (n) => String(n).padStart(2, '0');

export function formatLibraryDate(iso) {
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return '';
  const day = `${date.getFullYear()}/${pad2(date.getMonth() + 1)}/${pad2(date.getDate())}`;
  return `${day} ${pad2(date.getHours())}:${pad2(date.getMinutes())}`;
}

function element(doc, tag, className, text) {
  const node = doc.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function actionButton(doc, label, title, onClick, className) {
  const button = element(doc, 'button', className, label);
  button.type = 'button';
  button.title = title;
  button.addEventListener('click', (event) => {
    event.stopPropagation();
    onClick();
  });
  return button;
}

// Only an inline picture: a stored library may come from elsewhere, and any other source would
// make the page ask a server (or a file) for it.
function thumbnailSource(thumbnail) {
  return typeof thumbnail === 'string' && thumbnail.startsWith('data:image/') ? thumbnail : '';
}

function renderRow(doc, entry, activeId, t) {
  const name = displayName(entry);
  const row = element(doc, 'div', entry.id === activeId ? 'library-item active' : 'library-item');
  const thumb = element(doc, 'img', 'library-item-thumb');
  thumb.src = thumbnailSource(entry.thumbnail);
  thumb.alt = name;
  thumb.draggable = false;
  const info = element(doc, 'div', 'library-item-info');
  const nameNode = element(doc, 'div', 'library-item-name', name);
  info.append(nameNode, element(doc, 'div', 'library-item-date', formatLibraryDate(entry.updatedAt || entry.createdAt)));
  const actions = element(doc, 'div', 'library-item-actions');
  actions.append(
    actionButton(doc, '✏', t('libraryRename'), () => startLibraryRename(nameNode, entry.id, name)),
    actionButton(doc, '📋', t('libraryDuplicate'), () => duplicateInLibrary(entry.id)),
    actionButton(
      doc,
      '🗑',
      t('libraryDelete'),
      async () => {
        if (await resolveConfirm(doc.defaultView.confirm(t('libraryDeleteConfirm')))) deleteFromLibrary(entry.id);
      },
      'delete-btn',
    ),
  );
  row.append(thumb, info, actions);
  row.addEventListener('click', () => loadFromLibrary(entry.id));
  return row;
}

export function renderLibraryPanel() {
  if (!libraryDependencies) return;
  const { state, t } = libraryDependencies;
  const doc = globalThis.document;
  const texts = { 'library-title': 'libraryTitle', 'library-new-btn': 'libraryNew', 'library-save-btn': 'librarySave' };
  for (const [id, key] of Object.entries(texts)) {
    const node = doc.getElementById(id);
    if (node) node.textContent = t(key);
  }
  const list = doc.getElementById('library-list');
  if (!list) return;
  list.replaceChildren();
  const library = loadLibrary();
  if (library.length === 0) {
    const empty = element(doc, 'div', '');
    setPhraseText(empty, t('libraryEmpty'));
    empty.id = 'library-empty';
    // The message carries a line break of its own.
    empty.style.whiteSpace = 'pre-line';
    list.append(empty);
    return;
  }
  for (const entry of library) list.append(renderRow(doc, entry, state._activeLibraryId, t));
}

export function startLibraryRename(nameElement, id, currentName) {
  if (nameElement.querySelector('input')) return;
  const input = nameElement.ownerDocument.createElement('input');
  input.type = 'text';
  input.className = 'library-item-name-input';
  input.value = currentName;
  nameElement.replaceChildren(input);
  input.addEventListener('click', (event) => event.stopPropagation());
  input.addEventListener('blur', () => {
    const value = input.value.trim();
    if (value !== '' && value !== currentName) renameInLibrary(id, value);
    else renderLibraryPanel();
  });
  input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      input.blur();
    } else if (event.key === 'Escape') {
      input.value = currentName;
      input.blur();
    }
  });
  input.focus();
  input.select();
}

export function initLibraryPanel() {
  const doc = globalThis.document;
  doc.getElementById('library-new-btn')?.addEventListener('click', () => deps().newProject?.());
  doc.getElementById('library-save-btn')?.addEventListener('click', () => saveToLibrary());
  initLibrarySplitter(() => deps().resizeViewer?.(), doc);
  renderLibraryPanel();
}
