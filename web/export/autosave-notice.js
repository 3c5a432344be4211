// The notice that the autosave is not being kept. Every rebuild writes the autosave, so the
// user is told once when writing starts to fail and once when it works again, not on every edit.

const RESTORED_NOTICE_MS = 6000;

// The next state of the failing streak after one write, and which notice that write shows.
export function nextAutosaveNotice(failing, kept) {
  if (kept) return { failing: false, show: failing ? 'restored' : null };
  return { failing: true, show: failing ? null : 'failed' };
}

const TEXT_KEYS = { failed: 'autosaveFailed', restored: 'autosaveRestored' };

// `report` takes the outcome of each autosave write. The notice is made on first use and put
// away by a click; the failure stays until then, the recovery goes by itself.
export function createAutosaveNotice({ document, t }) {
  let failing = false;
  let element = null;
  let timer = null;

  function noticeElement() {
    if (!element) {
      element = document.createElement('div');
      element.className = 'storage-notice';
      element.hidden = true;
      element.addEventListener('click', () => {
        element.hidden = true;
      });
      document.body.append(element);
    }
    return element;
  }

  function show(kind) {
    const node = noticeElement();
    const win = document.defaultView;
    if (timer !== null) win.clearTimeout(timer);
    timer = null;
    node.textContent = t(TEXT_KEYS[kind]);
    node.setAttribute('role', kind === 'failed' ? 'alert' : 'status');
    node.classList.toggle('restored', kind === 'restored');
    node.hidden = false;
    if (kind === 'restored') {
      timer = win.setTimeout(() => {
        node.hidden = true;
        timer = null;
      }, RESTORED_NOTICE_MS);
    }
  }

  return {
    report(kept) {
      const next = nextAutosaveNotice(failing, kept);
      failing = next.failing;
      if (next.show === 'failed') console.warn('[Autosave] not kept: local storage is full or unavailable');
      if (next.show) show(next.show);
      return kept;
    },
  };
}
