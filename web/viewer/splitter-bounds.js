// Sizes the three splitters write, from the pointer and the measured container.

export function libraryPanelWidth(pointerX, rootRect) {
  const max = 0.4 * rootRect.width;
  if (max < 180) return 180;
  return Math.round(Math.min(Math.max(pointerX - rootRect.left, 180), max));
}

export function editorPanelWidth(pointerX, rootRect) {
  const max = Math.max(320, rootRect.width - 240);
  return Math.round(Math.min(Math.max(rootRect.right - pointerX, 280), max));
}

export function layerPanelHeight(pointerY, editorRect) {
  if (editorRect.height < 160) return 80;
  const height = Math.round(pointerY - editorRect.top);
  return Math.min(Math.max(height, 80), editorRect.height - 80);
}
