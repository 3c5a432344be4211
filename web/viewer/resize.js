export function viewerSizeOf(win) {
  const panel = win.document.getElementById('viewer-panel');
  if (!panel) return { width: Math.max(1, win.innerWidth), height: Math.max(1, win.innerHeight) };
  const rect = panel.getBoundingClientRect();
  return { width: Math.max(1, Math.floor(rect.width)), height: Math.max(1, Math.floor(rect.height)) };
}

export function resizeViewer(viewer) {
  const { width, height } = viewerSizeOf(viewer.window);
  viewer.camera.aspect = width / height;
  viewer.camera.updateProjectionMatrix();
  viewer.renderer.setSize(width, height);
}
