import test from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openPage } from '../support/browser.js';

const PIECE = 262144;

// A stand-in for the shell's call bridge: records every call (byte arrays by length and first
// byte) and answers from the test's script; `fail` lists call numbers that reject.
function fakeShell({ savePath = '/tmp/out.bin', openPath = '/tmp/in.json', fileText = '{}', fail = [], error = 'write failed: Disk full (os error 28)' }) {
  window.calls = [];
  window.alerts = [];
  window.alert = (text) => window.alerts.push(String(text));
  window.__lumivexBridge = {
    label: 'main',
    invoke(cmd, args) {
      const record = { cmd };
      for (const [key, value] of Object.entries(args)) {
        record[key] = value instanceof Uint8Array ? { length: value.length, first: value[0], last: value[value.length - 1] } : value;
      }
      window.calls.push(record);
      if (fail.includes(window.calls.length)) return Promise.reject(error);
      if (cmd === 'plugin:dialog|save') return Promise.resolve(savePath);
      if (cmd === 'plugin:dialog|open') return Promise.resolve(openPath);
      if (cmd === 'read_text_file') return Promise.resolve(fileText);
      return Promise.resolve(null);
    },
  };
}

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

async function shellPage(script) {
  const page = await openPage(browser, `${server.url}/test-pages/file-bridge.html`, {
    init: `(${fakeShell})(${JSON.stringify(script)})`,
  });
  await page.waitForFunction(() => window.fileBridgeReady);
  return page;
}

// Bytes whose first and last byte tell the pieces apart.
function saveBytes(page, length, kind = 'Uint8Array') {
  return page.evaluate(
    async ([n, k]) => {
      const bytes = new Uint8Array(n);
      for (let i = 0; i < n; i += 1) bytes[i] = Math.floor(i / 262144) + 1;
      await window.fileBridge.saveFile(k === 'ArrayBuffer' ? bytes.buffer : bytes, 'a.glb', [{ name: 'GLB', extensions: ['glb'] }]);
      return { calls: window.calls, alerts: window.alerts };
    },
    [length, kind],
  );
}

const saveDialog = {
  cmd: 'plugin:dialog|save',
  options: { defaultPath: 'a.glb', filters: [{ name: 'GLB', extensions: ['glb'] }] },
};

test('bytes up to one piece go whole and longer bytes go in ordered pieces, each awaited, the last marked', async () => {
  const page = await shellPage({});
  const cases = [
    [1, [{ cmd: 'save_binary_file', path: '/tmp/out.bin', data: { length: 1, first: 1, last: 1 } }]],
    [PIECE, [{ cmd: 'save_binary_file', path: '/tmp/out.bin', data: { length: PIECE, first: 1, last: 1 } }]],
    [PIECE + 1, [
      { cmd: 'write_binary_file_chunk', path: '/tmp/out.bin', data: { length: PIECE, first: 1, last: 1 }, append: false, last: false },
      { cmd: 'write_binary_file_chunk', path: '/tmp/out.bin', data: { length: 1, first: 2, last: 2 }, append: true, last: true },
    ]],
    [2 * PIECE + 5, [
      { cmd: 'write_binary_file_chunk', path: '/tmp/out.bin', data: { length: PIECE, first: 1, last: 1 }, append: false, last: false },
      { cmd: 'write_binary_file_chunk', path: '/tmp/out.bin', data: { length: PIECE, first: 2, last: 2 }, append: true, last: false },
      { cmd: 'write_binary_file_chunk', path: '/tmp/out.bin', data: { length: 5, first: 3, last: 3 }, append: true, last: true },
    ]],
  ];
  for (const [length, writes] of cases) {
    await page.evaluate(() => { window.calls = []; });
    const { calls, alerts } = await saveBytes(page, length);
    assert.deepEqual(calls, [saveDialog, ...writes], `${length} bytes`);
    assert.deepEqual(alerts, []);
  }
});

test('each piece is sent only after the previous one was answered', async () => {
  const page = await shellPage({});
  const order = await page.evaluate(async () => {
    const events = [];
    const { invoke } = window.__lumivexBridge;
    window.__lumivexBridge.invoke = (cmd, args) => {
      events.push(`send ${cmd} ${args.append ?? ''}`);
      return new Promise((done) => setTimeout(() => { events.push('answer'); done(invoke(cmd, args)); }, 20));
    };
    await window.fileBridge.saveFile(new Uint8Array(2 * 262144 + 1), 'a.png', []);
    return events;
  });
  assert.deepEqual(order, [
    'send plugin:dialog|save ', 'answer',
    'send write_binary_file_chunk false', 'answer',
    'send write_binary_file_chunk true', 'answer',
    'send write_binary_file_chunk true', 'answer',
  ]);
});

test('a failed piece stops the pieces and the whole bytes are sent once more, silently', async () => {
  const page = await shellPage({ fail: [3] });
  const { calls, alerts } = await saveBytes(page, 3 * PIECE);
  assert.deepEqual(calls.map((c) => [c.cmd, c.append, c.data?.length]), [
    ['plugin:dialog|save', undefined, undefined],
    ['write_binary_file_chunk', false, PIECE],
    ['write_binary_file_chunk', true, PIECE],
    ['save_binary_file', undefined, 3 * PIECE],
  ]);
  assert.deepEqual(alerts, []);
});

test('a failing single write after a failed piece shows the save failure with the error text', async () => {
  const page = await shellPage({ fail: [2, 3] });
  const { alerts } = await saveBytes(page, PIECE + 10);
  assert.deepEqual(alerts, ['保存に失敗しました: write failed: Disk full (os error 28)']);
});

test('an ArrayBuffer is saved like the Uint8Array over its bytes and a text goes whole', async () => {
  const page = await shellPage({});
  const { calls } = await saveBytes(page, 7, 'ArrayBuffer');
  assert.deepEqual(calls[1], { cmd: 'save_binary_file', path: '/tmp/out.bin', data: { length: 7, first: 1, last: 1 } });
  const text = 'x'.repeat(3 * PIECE);
  const sent = await page.evaluate(async (t) => {
    window.calls = [];
    await window.fileBridge.saveFile(t, 'a.json', []);
    return window.calls.map((c) => [c.cmd, c.content?.length]);
  }, text);
  assert.deepEqual(sent, [['plugin:dialog|save', undefined], ['save_text_file', text.length]]);
});

test('a cancelled save dialog writes nothing and shows nothing', async () => {
  const page = await shellPage({ savePath: null });
  const { calls, alerts } = await saveBytes(page, 10);
  assert.deepEqual(calls.map((c) => c.cmd), ['plugin:dialog|save']);
  assert.deepEqual(alerts, []);
});

test('a refused dialog shows the save or open failure and writes or reads nothing', async () => {
  const error = 'command plugin:dialog|save not allowed';
  const page = await shellPage({ fail: [1], error });
  const { calls, alerts } = await saveBytes(page, 10);
  assert.equal(calls.length, 1);
  assert.deepEqual(alerts, [`保存に失敗しました: ${error}`]);
  const opened = await page.evaluate(async () => {
    window.calls = [];
    window.alerts = [];
    const text = await window.fileBridge.openTextFile([]);
    return { text, calls: window.calls.length, alerts: window.alerts };
  });
  assert.deepEqual(opened, { text: null, calls: 1, alerts: [`ファイル読み込みに失敗しました: ${error}`] });
});

test('opening in the shell reads the chosen file, and a cancelled dialog answers null', async () => {
  const page = await shellPage({ fileText: '{"name":"ring"}' });
  const result = await page.evaluate(async () => {
    const text = await window.fileBridge.openTextFile([{ name: 'JSON', extensions: ['json'] }]);
    return { text, calls: window.calls };
  });
  assert.deepEqual(result, {
    text: '{"name":"ring"}',
    calls: [
      { cmd: 'plugin:dialog|open', options: { multiple: false, filters: [{ name: 'JSON', extensions: ['json'] }] } },
      { cmd: 'read_text_file', path: '/tmp/in.json' },
    ],
  });
  const cancelled = await shellPage({ openPath: null });
  assert.equal(await cancelled.evaluate(() => window.fileBridge.openTextFile([])), null);
});

test('in a plain browser bytes and text are downloaded under the suggested name', async () => {
  const page = await openPage(browser, `${server.url}/test-pages/file-bridge.html`);
  await page.waitForFunction(() => window.fileBridgeReady);
  assert.equal(await page.evaluate(() => window.fileBridge.isDesktopHost()), false);
  for (const [data, name, expected] of [
    ['{"a":1}', 'arcanix_x.json', '{"a":1}'],
    [[137, 80, 78, 71], 'arcanix_x.png', '\x89PNG'],
  ]) {
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.evaluate(([d, n]) => window.fileBridge.saveFile(typeof d === 'string' ? d : new Uint8Array(d), n, []), [data, name]),
    ]);
    assert.equal(download.suggestedFilename(), name);
    const stream = await download.createReadStream();
    const chunks = [];
    for await (const chunk of stream) chunks.push(chunk);
    assert.equal(Buffer.concat(chunks).toString('latin1'), expected);
  }
  assert.equal(await page.evaluate(() => document.querySelectorAll('a').length), 0);
});

test('in a plain browser the file chooser accepts the filter extensions and answers the text', async () => {
  const page = await openPage(browser, `${server.url}/test-pages/file-bridge.html`);
  await page.waitForFunction(() => window.fileBridgeReady);
  const [chooser] = await Promise.all([
    page.waitForEvent('filechooser'),
    page.evaluate(() => {
      window.opened = window.fileBridge.openTextFile([{ name: 'JSON', extensions: ['json'] }, { name: 'Text', extensions: ['txt', 'md'] }]);
    }),
  ]);
  assert.equal(await chooser.element().getAttribute('accept'), '.json,.txt,.md');
  await chooser.setFiles({ name: 'doc.json', mimeType: 'application/json', buffer: Buffer.from('{"名前":"リング"}') });
  assert.equal(await page.evaluate(() => window.opened), '{"名前":"リング"}');
});

test('dataURLtoBytes gives the bytes of the data and resolveConfirm awaits either form', async () => {
  const page = await openPage(browser, `${server.url}/test-pages/file-bridge.html`);
  await page.waitForFunction(() => window.fileBridgeReady);
  const result = await page.evaluate(async () => {
    const c = document.createElement('canvas');
    c.width = 2;
    c.height = 2;
    const png = Array.from(window.fileBridge.dataURLtoBytes(c.toDataURL('image/png')).slice(0, 8));
    const { resolveConfirm } = window.fileBridge;
    return {
      png,
      text: Array.from(window.fileBridge.dataURLtoBytes('data:application/octet-stream;base64,AP8Q')),
      confirms: [await resolveConfirm(true), await resolveConfirm(false), await resolveConfirm(Promise.resolve(true)), await resolveConfirm(Promise.resolve(false))],
    };
  });
  assert.deepEqual(result.png, [137, 80, 78, 71, 13, 10, 26, 10]);
  assert.deepEqual(result.text, [0, 255, 16]);
  assert.deepEqual(result.confirms, [true, false, true, false]);
});
