import test from 'node:test';
import assert from 'node:assert/strict';
import { handleShortcutKey } from '../../web/app/keyboard.js';

function press(key, { ctrl = false, meta = false, shift = false, tag = 'BODY' } = {}) {
  return {
    key,
    ctrlKey: ctrl,
    metaKey: meta,
    shiftKey: shift,
    target: { tagName: tag },
    defaultPrevented: false,
    preventDefault() {
      this.defaultPrevented = true;
    },
  };
}

function recorder() {
  const calls = [];
  const actions = Object.fromEntries(['undo', 'redo', 'saveToLibrary', 'exportGLB'].map((n) => [n, () => calls.push(n)]));
  return { calls, actions };
}

test('shortcuts map keys with Ctrl or Cmd to their actions and suppress the default', () => {
  const cases = [
    [press('z', { ctrl: true }), 'undo'],
    [press('z', { meta: true }), 'undo'],
    [press('y', { ctrl: true }), 'redo'],
    [press('y', { meta: true }), 'redo'],
    [press('Z', { ctrl: true, shift: true }), 'redo'],
    [press('s', { ctrl: true }), 'saveToLibrary'],
    [press('E', { ctrl: true, shift: true }), 'exportGLB'],
    [press('e', { meta: true, shift: true }), 'exportGLB'],
  ];
  for (const [event, expected] of cases) {
    const { calls, actions } = recorder();
    assert.equal(handleShortcutKey(event, actions), true, expected);
    assert.deepEqual(calls, [expected]);
    assert.equal(event.defaultPrevented, true);
  }
});

test('other keys, and keys typed into fields, are left alone', () => {
  const cases = [
    press('Z', { ctrl: true }), // Caps Lock: no undo
    press('z', { ctrl: true, shift: true }),
    press('z'),
    press('y', { shift: true }),
    press('e', { ctrl: true }),
    press('x', { ctrl: true }),
    press('z', { ctrl: true, tag: 'INPUT' }),
    press('y', { ctrl: true, tag: 'TEXTAREA' }),
    press('s', { ctrl: true, tag: 'SELECT' }),
  ];
  for (const event of cases) {
    const { calls, actions } = recorder();
    assert.equal(handleShortcutKey(event, actions), false, JSON.stringify(event));
    assert.deepEqual(calls, []);
    assert.equal(event.defaultPrevented, false);
  }
});

test('a shortcut whose action is not available keeps the browser default', () => {
  const event = press('s', { ctrl: true });
  assert.equal(handleShortcutKey(event, { undo() {}, redo() {} }), false);
  assert.equal(event.defaultPrevented, false);
});

test('a failing model export started by the shortcut is reported on the console, not left uncaught', async (t) => {
  const logged = t.mock.method(console, 'error', () => {});
  const failure = new Error('export broke');
  const unhandled = [];
  const onUnhandled = (reason) => unhandled.push(reason);
  process.on('unhandledRejection', onUnhandled);
  t.after(() => process.off('unhandledRejection', onUnhandled));
  const event = press('E', { ctrl: true, shift: true });
  assert.equal(handleShortcutKey(event, { exportGLB: () => Promise.reject(failure) }), true);
  await new Promise((resolve) => setImmediate(resolve));
  assert.deepEqual(unhandled, []);
  assert.ok(logged.mock.calls.some((call) => call.arguments.includes(failure)));
});
