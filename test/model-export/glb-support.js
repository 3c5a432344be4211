// Helpers for the model export tests: GLTFExporter's binary output needs a FileReader, which
// Node lacks.
import { BUILTIN_PRESETS, containerFromPreset, createBlankConfig, normalizeConfigArcanixs } from '../../web/model/index.js';

if (typeof globalThis.FileReader === 'undefined') {
  globalThis.FileReader = class {
    readAsArrayBuffer(blob) {
      blob.arrayBuffer().then((buffer) => {
        this.result = buffer;
        this.onload?.({ target: this });
        this.onloadend?.({ target: this });
      });
    }
    readAsDataURL(blob) {
      blob.arrayBuffer().then((buffer) => {
        this.result = `data:${blob.type || 'application/octet-stream'};base64,${Buffer.from(buffer).toString('base64')}`;
        this.onload?.({ target: this });
        this.onloadend?.({ target: this });
      });
    }
  };
}

export function presetDocument(key) {
  return normalizeConfigArcanixs(structuredClone(BUILTIN_PRESETS[key]));
}

export const PRESET_KEYS = Object.keys(BUILTIN_PRESETS);

export { createBlankConfig, containerFromPreset, normalizeConfigArcanixs };

export function glbJson(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const length = view.getUint32(12, true);
  return JSON.parse(new TextDecoder().decode(bytes.subarray(20, 20 + length)));
}
