// A project-actions record whose file bridge, alert and confirm are scripted by the test and
// whose refresh calls are recorded in order.
import { createBlankConfig, normalizeConfigArcanixs } from '../../web/model/index.js';
import { setProjectFileDependencies } from '../../web/export/project-dependencies.js';
import { createTextDictionary } from '../../web/editor/text-dictionary.js';

const DICTIONARY = createTextDictionary();
const TEXTS = {
  ja: {
    invalidJson: 'JSONの形式が不正です',
    invalidConfig: 'JSONの読み込み後に構成エラーが発生しました',
    newProjectConfirm: '現在の編集内容は失われます。新規作成しますか？',
    projectExportFailed: DICTIONARY.ja.projectExportFailed,
  },
  en: {
    invalidJson: 'Invalid JSON',
    invalidConfig: 'Configuration error after JSON import',
    newProjectConfirm: 'Your current edits will be discarded. Create a new project?',
    projectExportFailed: DICTIONARY.en.projectExportFailed,
  },
};

export function memoryStorage(initial = {}) {
  const items = new Map(Object.entries(initial));
  return {
    items,
    getItem: (k) => (items.has(k) ? items.get(k) : null),
    setItem: (k, v) => items.set(k, String(v)),
    removeItem: (k) => items.delete(k),
  };
}

export function installProject({ language = 'ja', config, openText = null, confirmAnswer = true, ...extra } = {}) {
  const calls = [];
  const saved = [];
  const alerts = [];
  const confirms = [];
  const errors = [];
  const state = {
    language,
    config: config ?? normalizeConfigArcanixs(createBlankConfig(language)),
    _activeLibraryId: 'lib_1_abc',
  };
  const record = {
    state,
    t: (key) => TEXTS[state.language]?.[key] ?? key,
    rebuild: () => calls.push(['rebuild', JSON.stringify(state.config)]),
    updateLayersGUI: () => calls.push(['updateLayersGUI']),
    saveFile: async (data, name, filters) => {
      saved.push({ data, name, filters });
    },
    openTextFile: async (filters) => {
      calls.push(['openTextFile', filters]);
      return typeof openText === 'function' ? openText() : openText;
    },
    saveToLibrary: () => calls.push(['saveToLibrary', state._activeLibraryId]),
    renderLibraryPanel: () => calls.push(['renderLibraryPanel', state._activeLibraryId]),
    updateWindowTitle: (name) => calls.push(['updateWindowTitle', name]),
    ...extra,
  };
  setProjectFileDependencies(record);
  globalThis.alert = (text) => alerts.push(text);
  globalThis.confirm = (text) => {
    confirms.push(text);
    return typeof confirmAnswer === 'function' ? confirmAnswer() : confirmAnswer;
  };
  const originalError = console.error;
  console.error = (...args) => errors.push(args);
  const restore = () => {
    console.error = originalError;
    delete globalThis.alert;
    delete globalThis.confirm;
  };
  return { state, record, calls, saved, alerts, confirms, errors, restore };
}
