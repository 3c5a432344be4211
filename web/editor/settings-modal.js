// The settings dialog: interface language and the developer-mode switch. Its texts are looked
// up when it is filled, so a change of language fills it again.
import { afterListChange } from './list-change.js';

function settingsRow(doc, label, control) {
  const row = doc.createElement('div');
  row.className = 'settings-row';
  const labelCell = doc.createElement('span');
  labelCell.className = 'settings-label';
  labelCell.textContent = label;
  const controlCell = doc.createElement('span');
  controlCell.className = 'settings-control';
  controlCell.appendChild(control);
  row.append(labelCell, controlCell);
  return row;
}

function languageSelect(doc, deps) {
  const { t, state } = deps;
  const select = doc.createElement('select');
  for (const [value, key] of [
    ['ja', 'languageJa'],
    ['en', 'languageEn'],
  ]) {
    const option = doc.createElement('option');
    option.value = value;
    option.textContent = t(key);
    select.appendChild(option);
  }
  select.value = state.language;
  select.addEventListener('change', () => {
    deps.state.language = select.value;
    deps.saveLanguageToStorage(select.value);
    // Every panel looks its texts up when built, so each is rebuilt, this dialog last: after the
    // event, since the dialog holds this very list.
    afterListChange(() => {
      deps.updateOverlayText();
      deps.initGUI();
      deps.initHeaderPanels();
      renderSettingsModal(deps, doc);
    });
  });
  return select;
}

function developerModeCheckbox(doc, deps) {
  const box = doc.createElement('input');
  box.type = 'checkbox';
  box.checked = deps.state.developerMode === true;
  box.addEventListener('change', () => {
    deps.state.developerMode = box.checked;
    deps.saveDeveloperModeToStorage(box.checked);
    deps.initHeaderPanels();
  });
  return box;
}

export function renderSettingsModal(deps, doc = globalThis.document) {
  const body = doc.getElementById('settings-modal-body');
  if (!body) return;
  body.replaceChildren(
    settingsRow(doc, deps.t('language'), languageSelect(doc, deps)),
    settingsRow(doc, deps.t('developerMode'), developerModeCheckbox(doc, deps)),
  );
  const title = doc.getElementById('settings-modal-title');
  if (title) title.textContent = `\u2699\uFE0F ${deps.t('settings')}`;
}
