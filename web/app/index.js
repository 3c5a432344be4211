export { createState, ACTION_FIELDS } from './state.js';
export { createHistory, pushHistory, undo, redo, HISTORY_LIMIT } from './history.js';
export { createRebuild } from './rebuild.js';
export { clearStaleSelection } from './selection.js';
export { handleShortcutKey, installKeyboardShortcuts } from './keyboard.js';
export { startApp } from './start.js';
