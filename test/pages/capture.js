// Exposes the offscreen capture functions and the document model to the browser tests.
import * as THREE from 'three';
import * as capture from '../../web/export/capture.js';
import { BUILTIN_PRESETS, createBlankConfig, normalizeConfigArcanixs } from '../../web/model/index.js';

window.THREE = THREE;
window.capture = capture;
window.model = { BUILTIN_PRESETS, createBlankConfig, normalizeConfigArcanixs };
window.captureReady = true;
