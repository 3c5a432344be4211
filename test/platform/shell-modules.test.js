import test from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openPage } from '../support/browser.js';

let server;
let browser;
test.before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});
test.after(async () => {
  await browser?.close();
  await server?.close();
});

// A stand-in for the shell's bridge that records each call and answers with its command key.
function recordingBridge() {
  window.calls = [];
  window.__lumivexBridge = {
    label: 'main',
    invoke(cmd, args, options) {
      window.calls.push({ cmd, args, options });
      return cmd === 'plugin:window|set_title' && args.value === 'refuse'
        ? Promise.reject(`command ${cmd} not allowed`)
        : Promise.resolve(cmd);
    },
  };
}

async function page(init) {
  const p = await openPage(browser, `${server.url}/test-pages/file-bridge.html`, { init });
  await p.waitForFunction(() => window.fileBridgeReady);
  return p;
}

test('the dialog bindings and the window interface send the host commands the page relies on', async () => {
  const p = await page(`(${recordingBridge})()`);
  const calls = await p.evaluate(async () => {
    const { dialog, win } = await window.loadShellModules();
    const answers = [
      await dialog.save({ defaultPath: 'a.png', filters: [] }),
      await dialog.open({ multiple: false, filters: [] }),
      await dialog.message(42),
      await dialog.confirm('sure?'),
      await dialog.ask('really?'),
      await win.getCurrentWindow().setTitle('リング - ルミヴェクス NIVO'),
    ];
    return { answers, label: win.getCurrentWindow().label, calls: window.calls.map(({ cmd, args }) => ({ cmd, args })) };
  });
  assert.equal(calls.label, 'main');
  assert.deepEqual(calls.calls, [
    { cmd: 'plugin:dialog|save', args: { options: { defaultPath: 'a.png', filters: [] } } },
    { cmd: 'plugin:dialog|open', args: { options: { multiple: false, filters: [] } } },
    { cmd: 'plugin:dialog|message', args: { message: '42' } },
    { cmd: 'plugin:dialog|confirm', args: { message: 'sure?' } },
    { cmd: 'plugin:dialog|ask', args: { message: 'really?' } },
    { cmd: 'plugin:window|set_title', args: { label: 'main', value: 'リング - ルミヴェクス NIVO' } },
  ]);
  assert.deepEqual(calls.answers, calls.calls.map((c) => c.cmd));
});

test('a refused command rejects with the bare text', async () => {
  const p = await page(`(${recordingBridge})()`);
  const error = await p.evaluate(async () => {
    const { win } = await window.loadShellModules();
    return win.getCurrentWindow().setTitle('refuse').then(() => 'resolved', (e) => e);
  });
  assert.equal(error, 'command plugin:window|set_title not allowed');
});

test('outside the shell invoke rejects with a text instead of throwing', async () => {
  const p = await page();
  const result = await p.evaluate(async () => {
    const { core } = await window.loadShellModules();
    return core.invoke('read_text_file', { path: '/x' }).then(() => 'resolved', (e) => [typeof e, e]);
  });
  assert.deepEqual(result, ['string', 'the desktop shell is not available']);
});
