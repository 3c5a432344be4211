export { createTextDictionary } from './text-dictionary.js';
export { setTextDependencies, t, updateOverlayText } from './text-lookup.js';
