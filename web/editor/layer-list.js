// The layer list: one entry per circle with its layers nested below, redrawn whole after
// every change. It reaches the application only through its dependency record.
import { findSelectedLayer, walkLayers } from '../model/index.js';
import { setPhraseText } from './phrase-breaks.js';

// {t, state, rebuild, updateLayersGUI, updateShownValues, selectLayerAndRefreshGUI,
//  isArcanixLayer, getArcanixDisplayName, normalizeConfigArcanixs, createBlankConfig,
//  moveLayerUp, moveLayerDown, duplicateLayerInArray, removeLayerFromArray,
//  saveConfigToStorage, pushHistory}; members are read whenever a function runs.
let layerPanelDependencies = null;

// Layer id -> true while that entry's children are folded. Lives for the page's life. No
// prototype, so an id such as "__proto__" or "constructor" folds like any other.
const layerPanelCollapsed = Object.create(null);

const RENAME_FIELD_STYLE =
  'width:90%;font-size:11px;background:rgba(15,10,35,0.9);color:#d0cce8;' +
  'border:1px solid rgba(139,108,255,0.5);border-radius:2px;padding:1px 4px;outline:none;';

const TYPE_ICONS = { Ring: '◌', Shape: '⬡', Rune: '✦', Effect: '✨' };

// Levels of the list that indent their rows, the circle's row being the first. At the editor
// panel's narrowest (280 px) a name at this level still has about 30 px, and a file may nest
// thousands of levels, whose elements nested as deep make the browser's style and layout work
// grow with the square of the depth (and crash it near 2,000). Deeper rows follow unindented, so
// every layer keeps a row.
export const LAYER_LIST_INDENT_LEVELS = 6;

// The selected record while the list is drawn: only its row is marked, even when other
// records share its id.
let shownSelection = null;

export function setLayerPanelDependencies(record) {
  layerPanelDependencies = record;
}

function deps() {
  return layerPanelDependencies ?? {};
}

function doc() {
  return globalThis.document;
}

export function isLayerRecord(value) {
  return (
    value !== null &&
    typeof value === 'object' &&
    typeof value.id === 'string' &&
    typeof value.type === 'string'
  );
}

function hasChildren(layer) {
  return Array.isArray(layer.children) && layer.children.length > 0;
}

export function getLayerIcon(layer) {
  if (deps().isArcanixLayer?.(layer)) return '◎';
  if (layer?.type === 'Ring' && hasChildren(layer)) return '◉';
  const type = layer?.type;
  return typeof type === 'string' && Object.hasOwn(TYPE_ICONS, type) ? TYPE_ICONS[type] : '◌';
}

export function createIconButton(symbol, tooltip, extraClass, action) {
  const button = doc().createElement('button');
  button.className = extraClass ? `lp-icon-btn ${extraClass}` : 'lp-icon-btn';
  button.textContent = symbol;
  button.title = tooltip;
  button.addEventListener('click', (event) => {
    event.stopPropagation();
    action();
  });
  return button;
}

function element(tag, className, text) {
  const node = doc().createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function refreshAfterTreeEdit() {
  const { rebuild, updateLayersGUI } = deps();
  rebuild?.();
  updateLayersGUI?.();
}

// The parameter folder is not rebuilt, but its controls of this layer show the new value.
function toggleVisibility(layer) {
  layer.visible = layer.visible === false;
  deps().rebuild?.();
  deps().updateShownValues?.(layer);
  renderLayerPanel();
}

// Rows act on the record they were drawn for, not on the first record with its id.
function deleteLayer(holdingArray, layer) {
  const { state, removeLayerFromArray } = deps();
  const wasSelected = state ? selectedRecord(state) === layer : false;
  removeLayerFromArray?.(holdingArray, layer);
  if (wasSelected) state._selectedLayerId = null;
  refreshAfterTreeEdit();
}

function selectedRecord(state) {
  return findSelectedLayer(state.config?.layers, state._selectedLayerId, state._selectedLayerRecord);
}

function isInDocument(layer) {
  for (const { record } of walkLayers(deps().state?.config?.layers)) {
    if (record === layer) return true;
  }
  return false;
}

// Until the redraw a pick waits for, the rows of the layers it replaced (a preset's children)
// still stand: a press there was aimed at a layer that is gone, and the list is redrawn instead.
function onLayerInDocument(layer, action) {
  return () => {
    if (isInDocument(layer)) {
      action();
      return;
    }
    console.warn(`[LayerPanel] a press on the row of "${layer.id}", which is gone, is refused; the list is redrawn`);
    deps().updateLayersGUI?.();
  };
}

function rowButtons(layer, holdingArray) {
  const { t, moveLayerUp, moveLayerDown, duplicateLayerInArray } = deps();
  const hidden = layer.visible === false;
  const button = (symbol, tooltip, extraClass, action) =>
    createIconButton(symbol, tooltip, extraClass, onLayerInDocument(layer, action));
  return [
    button(hidden ? '🚫' : '👁', t('visible'), hidden ? 'vis-off' : '', () => toggleVisibility(layer)),
    button('▲', t('moveUp'), '', () => {
      moveLayerUp?.(holdingArray, layer);
      refreshAfterTreeEdit();
    }),
    button('▼', t('moveDown'), '', () => {
      moveLayerDown?.(holdingArray, layer);
      refreshAfterTreeEdit();
    }),
    button('📋', t('duplicateLayer'), '', () => {
      duplicateLayerInArray?.(holdingArray, layer);
      refreshAfterTreeEdit();
    }),
    button('×', t('deleteLayer'), 'del', () => deleteLayer(holdingArray, layer)),
  ];
}

function foldToggle(layer, withChildren, folded) {
  const toggle = element('span', 'lp-collapse-btn', withChildren ? (folded ? '▶' : '▼') : '');
  toggle.addEventListener('click', (event) => {
    event.stopPropagation();
    if (!withChildren) return;
    layerPanelCollapsed[layer.id] = !folded;
    renderLayerPanel();
  });
  return toggle;
}

// One entry (circle or layer) with its row and, when it has children, its children block.
function renderEntry(layer, isCircle) {
  const withChildren = hasChildren(layer);
  const folded = layerPanelCollapsed[layer.id] === true;
  const selected = shownSelection === layer;
  const entry = element('div');
  const row = element('div', isCircle ? 'lp-ax-header' : 'lp-child-row');
  if (selected) row.classList.add('selected');
  row.appendChild(foldToggle(layer, withChildren, folded));
  row.appendChild(element('span', 'lp-type-icon', getLayerIcon(layer)));
  const name = element(
    'span',
    'lp-layer-name',
    isCircle ? deps().getArcanixDisplayName(layer) : layer.id,
  );
  if (isCircle) {
    // The first click of a double click reaches the row, which redraws the list, so the
    // browser fires no dblclick on the new element; its second click (detail 2) does arrive.
    name.addEventListener('click', (event) => {
      if (event.detail !== 2) return;
      event.stopPropagation();
      startContainerRename(name, layer);
    });
  }
  row.appendChild(name);
  return { entry, row, withChildren, folded };
}

// The entry of `top` with the entries of everything below it, walked with a stack of its own so
// that any depth draws. Up to the indented levels each entry's children sit in a block of their
// own, folded with it; below them the rows follow in the deepest block, and a folded entry there
// keeps its descendants in one hidden block.
function renderSubtree(top, holdingArray, isCircle, level) {
  let result = null;
  const pending = [{ layer: top, holdingArray, isCircle, level, container: null, hidden: false }];
  while (pending.length > 0) {
    const item = pending.pop();
    if (!isLayerRecord(item.layer)) continue;
    const parts = renderEntry(item.layer, item.isCircle);
    finishRow(parts, item.layer, item.holdingArray);
    if (item.container) item.container.appendChild(parts.entry);
    else result = parts.entry;
    if (!parts.withChildren) continue;
    let container = item.container;
    let hidden = item.hidden;
    if (item.level < LAYER_LIST_INDENT_LEVELS || !container || (parts.folded && !hidden)) {
      const blockClass = item.isCircle ? 'lp-children' : 'lp-grandchildren';
      container = element('div', parts.folded ? `${blockClass} collapsed` : blockClass);
      parts.entry.appendChild(container);
      hidden = hidden || parts.folded;
    }
    const children = item.layer.children;
    for (let i = children.length - 1; i >= 0; i -= 1) {
      pending.push({ layer: children[i], holdingArray: children, isCircle: false, level: item.level + 1, container, hidden });
    }
  }
  return result;
}

function finishRow(parts, layer, holdingArray) {
  const { entry, row } = parts;
  for (const button of rowButtons(layer, holdingArray)) row.appendChild(button);
  row.addEventListener('click', onLayerInDocument(layer, () => deps().selectLayerAndRefreshGUI?.(layer.id, layer)));
  entry.appendChild(row);
}

export function renderContainerEntry(circle, topLevelLayers) {
  if (!isLayerRecord(circle)) return null;
  return renderSubtree(circle, topLevelLayers, true, 1);
}

// `level`: the row's level in the list, 2 for a circle's own layers.
export function renderLayerRow(layer, holdingArray, level = 2) {
  if (!isLayerRecord(layer)) return null;
  return renderSubtree(layer, holdingArray, false, level);
}

// The repairs here only make the document drawable; none of them rebuilds or autosaves.
function drawableLayers(state) {
  const { isArcanixLayer, normalizeConfigArcanixs, createBlankConfig } = deps();
  if (!state.config || typeof state.config !== 'object') {
    state.config = normalizeConfigArcanixs(createBlankConfig(state.language));
  }
  if (!Array.isArray(state.config.layers)) state.config.layers = [];
  if (state.config.layers.length > 0 && !state.config.layers.some(isArcanixLayer)) {
    state.config = normalizeConfigArcanixs(state.config);
  }
  return state.config.layers;
}

export function renderLayerPanel() {
  const body = doc()?.getElementById('layer-panel-body');
  if (!body) return;
  const { t, state, isArcanixLayer } = deps();
  const title = doc().getElementById('layer-panel-title');
  if (title) title.textContent = t('layers');
  body.replaceChildren();
  const layers = drawableLayers(state);
  shownSelection = selectedRecord(state);
  const circles = layers.filter(isArcanixLayer);
  if (circles.length === 0) {
    const message = element('div', 'lp-empty');
    setPhraseText(message, t('noLayers'));
    body.appendChild(message);
    return;
  }
  for (const circle of circles) {
    const entry = renderContainerEntry(circle, layers);
    if (entry) body.appendChild(entry);
  }
}

export function startContainerRename(nameElement, circle) {
  const { isArcanixLayer, getArcanixDisplayName } = deps();
  if (!isArcanixLayer?.(circle)) return;
  const shownName = getArcanixDisplayName(circle);
  const field = doc().createElement('input');
  field.type = 'text';
  field.value = shownName;
  field.setAttribute('style', RENAME_FIELD_STYLE);
  nameElement.replaceChildren(field);
  let finished = false;
  const finish = (commit) => {
    if (finished) return;
    finished = true;
    const text = field.value.trim();
    if (commit && text !== '' && text !== shownName) {
      circle.displayName = text;
      const { state, saveConfigToStorage, pushHistory } = deps();
      saveConfigToStorage?.(state.config);
      pushHistory?.();
    }
    renderLayerPanel();
  };
  field.addEventListener('click', (event) => event.stopPropagation());
  field.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' || event.key === 'Escape') {
      event.preventDefault();
      finish(event.key === 'Enter');
    }
  });
  field.addEventListener('blur', () => finish(true));
  field.focus();
  field.select();
}
