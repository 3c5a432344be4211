// Call bridge to the desktop shell. The shell puts `__lumivexBridge` on the window before any
// page script runs; this module is only loaded (on first use) when it is there.

export function bridgeObject() {
  return typeof window === 'undefined' ? undefined : window.__lumivexBridge;
}

// Sends one command with its argument object; resolves with the answer, rejects with the
// shell's error text.
export function invoke(cmd, args = {}, options = {}) {
  const bridge = bridgeObject();
  if (!bridge) return Promise.reject('the desktop shell is not available');
  return bridge.invoke(cmd, args, options);
}

// Label of the window this page runs in.
export function currentWindowLabel() {
  return bridgeObject()?.label ?? 'main';
}
