// The library, editor and layer-list splitters. Each is installed only when its splitter,
// the panel it resizes and the element it measures against all exist.
import { editorPanelWidth, layerPanelHeight, libraryPanelWidth } from './splitter-bounds.js';

function elementsOf(doc, ids) {
  const elements = ids.map((id) => doc.getElementById(id));
  return elements.every(Boolean) ? elements : null;
}

function startDrag(event, splitter, body, cursor, noSelect) {
  event.preventDefault();
  if (typeof splitter.setPointerCapture === 'function' && event.pointerId !== undefined) {
    try {
      splitter.setPointerCapture(event.pointerId);
    } catch {
      // a synthetic or already released pointer cannot be captured
    }
  }
  body.style.cursor = cursor;
  if (noSelect) body.style.userSelect = 'none';
}

function endDrag(body, noSelect) {
  body.style.cursor = '';
  if (noSelect) body.style.userSelect = '';
}

export function initLibrarySplitter(onResize = () => {}, doc = document) {
  const found = elementsOf(doc, ['library-splitter', 'library-panel', 'app-root']);
  if (!found) return;
  const [splitter, panel, root] = found;
  const win = doc.defaultView;
  let dragging = false;
  splitter.addEventListener('pointerdown', (event) => {
    dragging = true;
    startDrag(event, splitter, doc.body, 'col-resize', true);
  });
  win.addEventListener('pointermove', (event) => {
    if (!dragging) return;
    panel.style.width = `${libraryPanelWidth(event.clientX, root.getBoundingClientRect())}px`;
    onResize();
  });
  win.addEventListener('pointerup', () => {
    if (!dragging) return;
    dragging = false;
    endDrag(doc.body, true);
  });
}

export function initPanelSplitter(onResize = () => {}, doc = document) {
  const found = elementsOf(doc, ['panel-splitter', 'editor-panel', 'app-root']);
  if (!found) return;
  const [splitter, panel, root] = found;
  const win = doc.defaultView;
  let dragging = false;
  let dragPointerId = null;
  const start = (event) => {
    if (!dragging) dragPointerId = event.pointerId ?? null;
    dragging = true;
    startDrag(event, splitter, doc.body, 'col-resize', true);
  };
  const move = (event) => {
    if (!dragging) return;
    panel.style.width = `${editorPanelWidth(event.clientX, root.getBoundingClientRect())}px`;
    onResize();
  };
  const end = (event) => {
    if (!dragging) return;
    if (event.pointerId !== undefined && event.pointerId === dragPointerId) {
      try {
        splitter.releasePointerCapture?.(event.pointerId);
      } catch {
        // capture already gone
      }
    }
    dragging = false;
    dragPointerId = null;
    endDrag(doc.body, true);
  };
  splitter.addEventListener('pointerdown', start);
  splitter.addEventListener('mousedown', start);
  win.addEventListener('pointermove', move);
  win.addEventListener('mousemove', move);
  win.addEventListener('pointerup', end);
  win.addEventListener('mouseup', end);
}

export function initLayerGuiSplitter(doc = document) {
  const found = elementsOf(doc, ['layer-gui-splitter', 'layer-panel', 'editor-panel']);
  if (!found) return;
  const [splitter, panel, editor] = found;
  const win = doc.defaultView;
  let dragging = false;
  splitter.addEventListener('pointerdown', (event) => {
    dragging = true;
    startDrag(event, splitter, doc.body, 'row-resize', false);
  });
  win.addEventListener('pointermove', (event) => {
    if (!dragging) return;
    // Without flex the height holds against the parameter panel below.
    panel.style.flex = 'none';
    panel.style.height = `${layerPanelHeight(event.clientY, editor.getBoundingClientRect())}px`;
  });
  win.addEventListener('pointerup', () => {
    if (!dragging) return;
    dragging = false;
    endDrag(doc.body, false);
  });
}
