// Exposes the file bridge and the shell's page modules to the browser tests; a fake shell bridge,
// when wanted, is put on the window by the test's init script before this runs.
import * as fileBridge from '../../web/export/file-bridge.js';

window.fileBridge = fileBridge;
window.loadShellModules = () =>
  Promise.all([
    import('../../web/platform/core.js'),
    import('../../web/platform/dialog.js'),
    import('../../web/platform/window.js'),
  ]).then(([core, dialog, win]) => ({ core, dialog, win }));
window.fileBridgeReady = true;
