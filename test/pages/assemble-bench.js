// The assembly benchmark's Chromium side (bench/assemble.js drives it).
import { BUILTIN_PRESETS } from '../../web/model/index.js';
import { measureAssembly } from '../../bench/assemble-core.js';

window.measureAssembly = (options) => measureAssembly(BUILTIN_PRESETS, options);
