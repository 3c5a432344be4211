// Saving and opening files: native dialogs and commands inside the desktop shell, a download
// and a file chooser in a plain browser.

const CHUNK_SIZE = 262144;
const LOG_TAG = '[FileBridge]';
const SAVE_FAILED = '保存に失敗しました: ';
const OPEN_FAILED = 'ファイル読み込みに失敗しました: ';

export function isDesktopHost() {
  return typeof window !== 'undefined' && window !== null && Boolean(window.__lumivexBridge);
}

// The shell's modules stay out of the main bundle and load on first use.
function loadShellModules() {
  return Promise.all([import('../platform/core.js'), import('../platform/dialog.js')]);
}

function toBytes(data) {
  if (data instanceof Uint8Array) return data;
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  return Uint8Array.from(data ?? []);
}

async function saveBytes(invoke, path, bytes) {
  if (bytes.length <= CHUNK_SIZE) {
    await invoke('save_binary_file', { path, data: bytes });
    return;
  }
  try {
    // Each piece waits for the previous answer so the pieces reach the file in order; the shell
    // replaces the old file only once the last piece has come.
    for (let offset = 0; offset < bytes.length; offset += CHUNK_SIZE) {
      const end = Math.min(offset + CHUNK_SIZE, bytes.length);
      const data = bytes.subarray(offset, end);
      await invoke('write_binary_file_chunk', { path, data, append: offset > 0, last: end === bytes.length });
    }
  } catch (err) {
    console.warn(LOG_TAG, 'chunked save unavailable, fallback to single write:', err);
    await invoke('save_binary_file', { path, data: bytes });
  }
}

async function saveInShell(data, suggestedName, filters) {
  try {
    const [{ invoke }, dialog] = await loadShellModules();
    const path = await dialog.save({ defaultPath: suggestedName, filters });
    if (!path) return;
    if (typeof data === 'string') {
      await invoke('save_text_file', { path, content: data });
    } else {
      await saveBytes(invoke, path, toBytes(data));
    }
  } catch (err) {
    console.error(LOG_TAG, 'Save failed:', err);
    window.alert(SAVE_FAILED + String(err));
  }
}

function downloadInBrowser(data, suggestedName) {
  const type = typeof data === 'string' ? 'text/plain;charset=utf-8' : 'application/octet-stream';
  const url = URL.createObjectURL(new Blob([data], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = suggestedName;
  document.body.appendChild(link);
  link.click();
  link.remove();
  URL.revokeObjectURL(url);
}

// Resolves when the save is over, whatever its outcome; failures are shown, never thrown.
export async function saveFile(data, suggestedName, filters = []) {
  if (isDesktopHost()) {
    await saveInShell(data, suggestedName, filters);
    return;
  }
  downloadInBrowser(data, suggestedName);
}

async function openInShell(filters) {
  try {
    const [{ invoke }, dialog] = await loadShellModules();
    const path = await dialog.open({ multiple: false, filters });
    if (!path) return null;
    return await invoke('read_text_file', { path });
  } catch (err) {
    console.error(LOG_TAG, 'Open failed:', err);
    window.alert(OPEN_FAILED + String(err));
    return null;
  }
}

function chooseInBrowser(filters) {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = filters.flatMap((filter) => filter.extensions.map((ext) => `.${ext}`)).join(',');
    input.addEventListener('change', () => {
      const file = input.files?.[0];
      if (!file) {
        resolve(null);
        return;
      }
      file.text().then(resolve, () => resolve(null));
    });
    // A chooser closed without a file answers null instead of leaving the caller waiting.
    input.addEventListener('cancel', () => resolve(null));
    input.click();
  });
}

// Resolves with the chosen file's text, or null when nothing was chosen or reading failed.
export function openTextFile(filters = []) {
  return isDesktopHost() ? openInShell(filters) : chooseInBrowser(filters);
}

export function dataURLtoBytes(dataURL) {
  const binary = atob(dataURL.slice(dataURL.indexOf(',') + 1));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// Inside the shell `confirm` answers a promise, in a browser a boolean: await either.
export async function resolveConfirm(value) {
  if (typeof value === 'boolean') return value;
  return Boolean(await value);
}
