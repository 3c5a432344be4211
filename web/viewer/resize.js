import { Vector2 } from 'three';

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
  // An unchanged size is left alone: setting it again would reallocate the drawing buffer.
  const current = viewer.renderer.getSize(new Vector2());
  if (current.x !== width || current.y !== height) viewer.renderer.setSize(width, height);
}
