// The notice that the autosave is not being kept. Every rebuild writes the autosave, so the
// user is told once when writing starts to fail and once when it works again, not on every edit.

const RESTORED_NOTICE_MS = 6000;

// The next state of the failing streak after one write, and which notice that write shows. The
// streak is false or the cause of its failures: "storage" when the storage refused the text,
// "document" when the document has no text to store (true counts as "storage"). A write that
// fails for another cause than the one shown shows its own notice. Where there is no storage at
// all ("absent") nothing is ever kept and nothing is lost, so such a write shows nothing.
export function nextAutosaveNotice(failing, kept, cause = 'storage') {
  if (kept) return { failing: false, show: failing ? 'restored' : null };
  if (cause === 'absent') return { failing, show: null };
  const shown = failing === true ? 'storage' : failing;
  if (shown === cause) return { failing: cause, show: null };
  return { failing: cause, show: cause === 'document' ? 'unwritable' : 'failed' };
}

const TEXT_KEYS = { failed: 'autosaveFailed', unwritable: 'autosaveDocumentFailed', restored: 'autosaveRestored' };

// A write's outcome as `report` takes it: whether it was kept, or a `storeJson` answer.
function outcomeOf(result) {
  if (result !== null && typeof result === 'object') return { kept: result.kept === true, cause: result.cause ?? 'storage' };
  return { kept: Boolean(result), cause: 'storage' };
}

// `report` takes the outcome of each autosave write. The notice is made on first use and put
// away by a click; the failure stays until then, the recovery goes by itself.
export function createAutosaveNotice({ document, t }) {
  let failing = false;
  let element = null;
  let timer = null;
  let shownKind = null;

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
    shownKind = kind;
    node.textContent = t(TEXT_KEYS[kind]);
    node.setAttribute('role', kind === 'restored' ? 'status' : 'alert');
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
    // Answers whether the document was kept.
    report(result) {
      const { kept, cause } = outcomeOf(result);
      const next = nextAutosaveNotice(failing, kept, cause);
      failing = next.failing;
      if (next.show === 'failed') console.warn('[Autosave] not kept: local storage is full or unavailable', result?.error ?? '');
      if (next.show === 'unwritable') console.warn('[Autosave] not kept: the document cannot be written as text', result?.error ?? '');
      if (next.show) show(next.show);
      return kept;
    },
    // After a change of language: the notice says the same in the language now current.
    updateText() {
      if (element && shownKind) element.textContent = t(TEXT_KEYS[shownKind]);
    },
  };
}
