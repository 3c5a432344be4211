// Page shortcuts with Ctrl or Cmd. Keys are compared as reported, case-sensitively: with
// Caps Lock on, Ctrl+Z reports "Z" without Shift and is no undo.

const FIELD_TAGS = ['INPUT', 'TEXTAREA', 'SELECT'];

function shortcutAction(event) {
  const { key, shiftKey } = event;
  if (!shiftKey && key === 'z') return 'undo';
  if (key === 'y' || (shiftKey && key === 'Z')) return 'redo';
  if (key === 's') return 'saveToLibrary';
  if (shiftKey && (key === 'E' || key === 'e')) return 'exportGLB';
  return null;
}

// `actions` holds `undo`, `redo` and, once their modules exist, `saveToLibrary` and
// `exportGLB`; a shortcut without its action keeps the browser's own behaviour.
export function handleShortcutKey(event, actions) {
  if (FIELD_TAGS.includes(event.target?.tagName)) return false;
  if (!(event.ctrlKey || event.metaKey)) return false;
  const name = shortcutAction(event);
  const action = name && actions[name];
  if (typeof action !== 'function') return false;
  event.preventDefault();
  // The model export is asynchronous: started here, never awaited. Its failure goes to the
  // console only; left uncaught it would surface as an unhandled rejection of the page.
  const pending = action();
  if (pending && typeof pending.catch === 'function') {
    pending.catch((error) => console.error(`[Shortcut] ${name} failed:`, error));
  }
  return true;
}

export function installKeyboardShortcuts(target, actions) {
  target.addEventListener('keydown', (event) => handleShortcutKey(event, actions));
}
