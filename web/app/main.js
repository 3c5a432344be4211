// Page entry.
import { startApp } from './start.js';

const app = startApp(window);

// Handle for the page tests and the frame benchmark; nothing in the page reads it.
window.__lumivex = { state: app.state, viewer: app.viewer, history: app.history, rebuild: app.rebuild };
