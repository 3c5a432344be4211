// Exposes the file bridge to the browser tests; a fake shell bridge, when wanted, is put on the
// window by the test's init script before this runs.
import * as fileBridge from '../../web/export/file-bridge.js';

window.fileBridge = fileBridge;
window.fileBridgeReady = true;
