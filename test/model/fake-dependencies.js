// A layer-defaults record that records every refresh call in order.
import { createDefaultLayer, setLayerDefaultsDependencies } from '../../web/model/index.js';

export function installFakeDependencies(config, extra = {}) {
  const calls = [];
  const record = {
    state: { config, language: 'ja', stackSpacing: 1.5, ...extra },
    t: (key) => (key === 'circlePresetCustom' ? 'カスタム' : key),
    rebuild: () => calls.push('rebuild'),
    updateLayersGUI: () => calls.push('updateLayersGUI'),
    createDefaultLayer,
  };
  setLayerDefaultsDependencies(record);
  return { record, calls };
}
