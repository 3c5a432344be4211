// The native window that shows this page.
import { invoke, currentWindowLabel } from './core.js';

export function getCurrentWindow() {
  const label = currentWindowLabel();
  return {
    label,
    setTitle: (value) => invoke('plugin:window|set_title', { label, value: String(value) }),
  };
}
