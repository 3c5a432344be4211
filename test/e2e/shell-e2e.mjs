// End-to-end runs of the real program under Xvfb through the test-only launcher.
//   node shell-e2e.mjs LAUNCHER CASE
// Each case starts the program (with scripted dialogs and a page script where it needs them) in
// a fresh user folder and checks what it wrote, answered and exited with.
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, readdirSync, existsSync, rmSync, linkSync, symlinkSync, chmodSync, chownSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { JA_TEXTS } from '../../web/editor/texts-ja.js';
import { STYLE_SELECTORS } from '../../web/editor/style-tables.js';
import { BUILTIN_PRESETS } from '../../web/model/presets.js';
import {
  runShell as runLauncher,
  checked,
  settle,
  startedEditor,
  pageModulesScript,
  descendants,
  xvfbArgs,
  userEnv,
  picturesFolder,
  windowDriver,
  startShell,
  waitFor,
} from './launcher-run.mjs';

const [launcher, caseName] = process.argv.slice(2);

// Page-side helper: the lines a text is drawn on, as the characters of each line.
const drawnLines = `
  const drawnLines = (element) => {
    const lines = [];
    let top = null;
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (let i = 0; i < node.data.length; i += 1) {
        const range = document.createRange();
        range.setStart(node, i);
        range.setEnd(node, i + 1);
        // A character at a line's end also answers an empty box at the end of the line before.
        const box = [...range.getClientRects()].filter((b) => b.width > 0).pop();
        if (!box) continue;
        if (top === null || Math.abs(box.top - top) > 2) {
          lines.push('');
          top = box.top;
        }
        lines[lines.length - 1] += node.data[i];
      }
    }
    return lines;
  };
`;

// Page-side helper: opens every folder under `root`, the ones that appear inside opened ones too,
// and waits until their openings have ended.
const openFolders = `
  const openFolders = async (root) => {
    for (let round = 0; round < 10 && root.querySelector('.lil-gui.closed'); round += 1) {
      for (const folder of root.querySelectorAll('.lil-gui.closed')) folder.querySelector(':scope > .title').click();
      await new Promise((done) => setTimeout(done, 100));
      for (let i = 0; i < 100 && root.querySelector('.lil-gui.transition'); i += 1) {
        await new Promise((done) => setTimeout(done, 100));
      }
    }
  };
`;

// Whether every line of `lines` is made of whole words of `words` (in order).
function wholeWords(lines, words) {
  let rest = [...words];
  for (const line of lines) {
    let left = line.trim();
    while (left.length > 0) {
      const word = rest.shift();
      if (word === undefined || !left.startsWith(word)) return false;
      left = left.slice(word.length).trimStart();
    }
  }
  return rest.length === 0;
}

// Page-side helper: the interface language chosen in the settings dialog, as a user does.
const chooseLanguage = `
  const chooseLanguage = (language) => {
    document.getElementById('hdr-settings-btn').click();
    const select = document.querySelector('.settings-control select');
    select.value = language;
    select.dispatchEvent(new Event('change'));
    document.getElementById('settings-close-btn').click();
  };
`;
// Prints what a run cost the shell in memory and answers how far its peak rose, in KiB.
function memoryLine(what, run) {
  const mib = (kib) => Math.round(kib / 1024);
  const raised = run.memory.peakKiB - run.memory.startKiB;
  const ms = run.result?.ms === undefined ? '' : ` answered in ${run.result.ms} ms;`;
  console.log(`${what}:${ms} shell memory ${mib(run.memory.startKiB)} MiB at the start, ` +
    `peak ${mib(run.memory.peakKiB)} MiB (+${mib(raised)} MiB), ${mib(run.memory.endKiB)} MiB after`);
  return raised;
}

const home = mkdtempSync(join(tmpdir(), 'lumivex-e2e-'));
// What a case answers that this machine cannot run (exit status 77, a skipped test to CTest).
const skipped = Symbol('skipped');
const runShell = (options) => runLauncher(launcher, home, options);

// What WebKit alone spends in the shell's process on a POST of `size` bytes to the invoke
// address: one without the bridge's token, which the shell refuses before reading its body.
// A run of its own, so that it has its own peak; answers the rise in KiB.
function postedBaseline(size) {
  const run = checked(runShell({
    script: `
      const body = new Uint8Array(${size}).fill(91);
      const answer = await fetch('lumivex://localhost/__lumivex/invoke', { method: 'POST', body })
        .then((response) => response.text());
      return { answer: JSON.parse(answer) };`,
  }));
  assert.deepEqual(run.result.answer, { error: 'invalid command message' });
  return memoryLine(`a POST of ${size >> 20} MiB the shell does not read`, run);
}

// A run of the program's own process under valgrind's memcheck, with JavaScriptCore's allocator
// replaced by the system's (Malloc=1): the engine's own allocator hides its frees from memcheck.
// Answers the run and the reports of invalid reads, writes and frees that name the engine,
// WebKit or the shell (the loader's own false reports name none of them).
function memchecked(options) {
  const valgrind = process.env.LUMIVEX_VALGRIND;
  assert.ok(valgrind, 'LUMIVEX_VALGRIND names the memory checker');
  const run = checked(runShell({
    timeout: 600000,
    ...options,
    wrapper: [valgrind, '--error-limit=no', '--undef-value-errors=no', '--leak-check=no', `--log-file=${join(home, 'memcheck.%p.log')}`],
    env: { Malloc: '1' },
  }));
  const reports = readdirSync(home)
    .filter((name) => name.startsWith('memcheck.'))
    .flatMap((name) => readFileSync(join(home, name), 'utf8').split(/^==\d+== $/m))
    .filter((block) => /^==\d+== (Invalid|Mismatched)/m.test(block))
    .filter((block) => /javascriptcore|webkit|lumivex/i.test(block));
  return { run, reports };
}

const cases = {
  'page-is-served-from-the-embedded-assets'() {
    const run = checked(runShell({
      script: `
        const main = document.querySelector('script[type=module]')?.getAttribute('src');
        const page = await fetch('/');
        const missing = await fetch('/no/such/page');
        const script = main ? await fetch(main + '?v=2') : null;
        return {
          href: location.href,
          secure: isSecureContext,
          bridge: typeof window.__lumivexBridge?.invoke,
          label: window.__lumivexBridge?.label,
          pageType: page.headers.get('content-type'),
          allowOrigin: page.headers.get('access-control-allow-origin'),
          pageText: (await page.text()).slice(0, 15).toLowerCase(),
          missingType: missing.headers.get('content-type'),
          scriptType: script?.headers.get('content-type'),
          scriptStatus: script?.status,
        };`,
    }));
    assert.deepEqual(run.result, {
      href: 'lumivex://localhost/index.html',
      secure: true,
      bridge: 'function',
      label: 'main',
      pageType: 'text/html',
      allowOrigin: 'lumivex://localhost',
      pageText: '<!doctype html>',
      missingType: 'text/html',
      scriptType: 'text/javascript',
      scriptStatus: 200,
    });
    assert.deepEqual(run.window, {
      title: 'ルミヴェクス NIVO',
      width: 800,
      height: 600,
      resizable: true,
      icon: [16, 16],
    });
  },

  'local-storage-survives-a-restart'() {
    // Written just before the window closes: the next start must still see it.
    const value = `kept-${Date.now()}`;
    checked(runShell({ script: `localStorage.setItem('lumivex-e2e', ${JSON.stringify(value)}); return true;` }));
    const second = checked(runShell({ script: `return localStorage.getItem('lumivex-e2e');` }));
    assert.equal(second.result, value);
  },

  'alert-returns-at-once-and-confirm-answers-the-choice'() {
    // The alert's dialog never closes: the script only goes on because alert does not wait.
    const run = checked(runShell({
      dialogs: ['hold', 'accept', 'cancel'],
      script: `
        const returned = alert(42);
        const accepted = confirm(new Error('boom'));
        const isPromise = accepted instanceof Promise;
        return { returned: returned ?? 'nothing', isPromise, first: await accepted, second: await confirm('<b>%s</b>') };`,
    }));
    assert.deepEqual(run.result, { returned: 'nothing', isPromise: true, first: true, second: false });
    assert.deepEqual(run.dialogs.map((d) => [d.dialog, d.message]), [
      ['message', '42'],
      ['confirm', 'Error: boom'],
      ['confirm', '<b>%s</b>'],
    ]);
  },

  'files-are-saved-in-pieces-and-read-back-through-the-native-commands'() {
    const small = join(home, 'out', 'new', 'small.png');
    const big = join(home, 'out', 'big.glb');
    const text = join(home, 'out', 'doc.json');
    const run = checked(runShell({
      dialogs: [`path ${small}`, `path ${big}`, `path ${text}`, `path ${text}`, 'cancel'],
      script: `${settle}
        const save = (name) => window.__lumivexBridge.invoke('plugin:dialog|save',
          { options: { defaultPath: name, filters: [{ name: 'PNG', extensions: ['png'] }] } });
        const bytes = (n) => Uint8Array.from({ length: n }, (_, i) => (i * 7 + (i >> 18)) & 255);
        const smallPath = await save('arcanix/x\\u0000y.png');
        const first = await settle('save_binary_file', { path: smallPath, data: bytes(1000) });
        const bigPath = await save('big.glb');
        const all = bytes(262144 * 2 + 3);
        const pieces = [];
        for (let offset = 0; offset < all.length; offset += 262144) {
          pieces.push(await settle('write_binary_file_chunk',
            { path: bigPath, data: all.subarray(offset, offset + 262144), append: offset > 0 }));
        }
        const textPath = await save('doc.json');
        const doc = JSON.stringify({ name: 'リング', layers: [] }, null, 2);
        const saved = await settle('save_text_file', { path: textPath, content: doc });
        const openPath = await window.__lumivexBridge.invoke('plugin:dialog|open',
          { options: { multiple: false, filters: [{ name: 'JSON', extensions: ['json'] }] } });
        const read = await settle('read_text_file', { path: openPath });
        const cancelled = await window.__lumivexBridge.invoke('plugin:dialog|open', { options: {} });
        const missing = await settle('read_text_file', { path: '${join(home, 'nope.json')}' });
        return { first, pieces, saved, sameText: read.ok === doc, cancelled, missing };`,
    }));
    assert.deepEqual(run.result, {
      first: { ok: null },
      pieces: [{ ok: null }, { ok: null }, { ok: null }],
      saved: { ok: null },
      sameText: true,
      cancelled: null,
      missing: { error: 'read failed: No such file or directory (os error 2)', type: 'string' },
    });
    const expected = (n) => Buffer.from(Uint8Array.from({ length: n }, (_, i) => (i * 7 + (i >> 18)) & 255));
    assert.ok(readFileSync(small).equals(expected(1000)));
    assert.ok(readFileSync(big).equals(expected(262144 * 2 + 3)));
    assert.equal(JSON.parse(readFileSync(text, 'utf8')).name, 'リング');
    // The suggested name reaches the dialog with "/" and NUL replaced.
    assert.equal(run.dialogs[0].currentName, 'arcanix_x_y.png');
    assert.deepEqual(run.dialogs[0].filters, [{ name: 'PNG', extensions: ['png'] }]);
  },

  'the-page-file-bridge-saves-and-opens-through-the-shell'() {
    const big = join(home, 'model.glb');
    const doc = join(home, 'doc.json');
    writeFileSync(join(home, 'blocker'), 'a file where a folder would be');
    const run = checked(runShell({
      dialogs: [`path ${big}`, `path ${doc}`, `path ${doc}`, `path ${join(home, 'blocker', 'x.png')}`, 'hold'],
      script: `${pageModulesScript()}
        const bytes = Uint8Array.from({ length: 600000 }, (_, i) => (i * 13) & 255);
        await fileBridge.saveFile(bytes.buffer, 'arcanix_x_anim.glb', [{ name: 'GLB', extensions: ['glb'] }]);
        await fileBridge.saveFile('{"name":"リング"}', 'arcanix_x.json', [{ name: 'JSON', extensions: ['json'] }]);
        const text = await fileBridge.openTextFile([{ name: 'JSON', extensions: ['json'] }]);
        await fileBridge.saveFile(new Uint8Array([1, 2, 3]), 'x.png', []);
        await windowModule.getCurrentWindow().setTitle('x - ルミヴェクス NIVO');
        return { desktop: fileBridge.isDesktopHost(), text };`,
    }));
    assert.deepEqual(run.result, { desktop: true, text: '{"name":"リング"}' });
    assert.ok(readFileSync(big).equals(Buffer.from(Uint8Array.from({ length: 600000 }, (_, i) => (i * 13) & 255))));
    assert.deepEqual(run.dialogs.map((d) => [d.dialog, d.currentName ?? d.message]), [
      ['save', 'arcanix_x_anim.glb'],
      ['save', 'arcanix_x.json'],
      ['open', ''],
      ['save', 'x.png'],
      // The failed save reaches the user through the page's alert, shown as a native message.
      ['message', '保存に失敗しました: write failed: Not a directory (os error 20)'],
    ]);
    assert.equal(run.window.title, 'x - ルミヴェクス NIVO');
  },

  'a-folder-whose-name-is-not-utf-8-gets-the-files-chosen-in-it'() {
    // "café" in Latin-1, as older disks and archives name folders.
    const folder = Buffer.concat([Buffer.from(home + '/caf'), Buffer.from([0xe9])]);
    mkdirSync(folder);
    const inFolder = (name) => Buffer.concat([folder, Buffer.from('/' + name)]);
    const path = (name) => Buffer.concat([Buffer.from('path '), inFolder(name)]);
    const run = checked(runShell({
      dialogs: [path('doc.json'), path('model.glb'), path('doc.json')],
      script: `${pageModulesScript()}
        const bytes = Uint8Array.from({ length: 600000 }, (_, i) => (i * 13) & 255);
        await fileBridge.saveFile('{"name":"リング"}', 'doc.json', []);
        await fileBridge.saveFile(bytes, 'model.glb', []);
        return { text: await fileBridge.openTextFile([]) };`,
    }));
    assert.deepEqual(run.result, { text: '{"name":"リング"}' });
    assert.equal(readFileSync(inFolder('doc.json'), 'utf8'), '{"name":"リング"}');
    assert.ok(readFileSync(inFolder('model.glb')).equals(Buffer.from(Uint8Array.from({ length: 600000 }, (_, i) => (i * 13) & 255))));
    // Nothing went to a folder under a replaced name, and no alert was shown.
    assert.deepEqual(readdirSync(home, { encoding: 'buffer' }).filter((name) => name.includes(Buffer.from('caf'))), [Buffer.from([0x63, 0x61, 0x66, 0xe9])]);
    assert.deepEqual(run.dialogs.map((d) => d.dialog), ['save', 'save', 'open']);
  },

  'the-editor-exports-a-model-and-an-image-through-the-native-dialogs'() {
    const model = join(home, 'exports', 'figure.glb');
    const image = join(home, 'exports', 'figure.png');
    const run = checked(runShell({
      dialogs: [`path ${model}`, `path ${image}`],
      // The page's test handle; its exports run once the first figure is assembled.
      script: `
        for (let i = 0; i < 300 && !window.__lumivex?.viewer?.currentCircle; i += 1) {
          await new Promise((done) => setTimeout(done, 100));
        }
        const { state } = window.__lumivex;
        await state.exportGLB();
        await state.exportPNG();
        return true;`,
    }));
    assert.equal(run.result, true);
    assert.deepEqual(run.dialogs.map((d) => [d.dialog, d.filters]), [
      ['save', [{ name: 'GLB', extensions: ['glb'] }]],
      ['save', [{ name: 'PNG', extensions: ['png'] }]],
    ]);
    assert.equal(readFileSync(model).subarray(0, 4).toString('latin1'), 'glTF');
    assert.deepEqual([...readFileSync(image).subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10]);
  },

  'dialogs-answered-after-a-long-pause-still-save-and-the-program-lives-on'() {
    // Longer than WebKit keeps an idle script context of a message alive: each answer comes after
    // it has been released, as when a user takes their time choosing a folder.
    const pause = 'after 16000';
    const image = join(home, 'late', 'figure.png');
    const model = join(home, 'late', 'figure.glb');
    const text = join(home, 'late', 'doc.json');
    const run = checked(runShell({
      dialogs: [`${pause} path ${image}`, `${pause} accept`, `${pause} path ${model}`, `${pause} accept`, `${pause} path ${text}`],
      script: `${startedEditor}${settle}
        const { state } = window.__lumivex;
        await state.exportPNG();
        const accepted = await confirm('keep going?');
        await state.exportGLB();
        // A command with bytes travels as a POST: its request waits for the dialog as long.
        const posted = await settle('plugin:dialog|confirm', { message: 'bytes', bytes: new Uint8Array([1]) });
        const path = await window.__lumivexBridge.invoke('plugin:dialog|save', { options: { defaultPath: 'doc.json' } });
        const saved = await settle('save_text_file', { path, content: 'after the pauses' });
        return { accepted, posted, saved };`,
    }));
    assert.deepEqual(run.result, { accepted: true, posted: { ok: true }, saved: { ok: null } });
    assert.deepEqual(run.dialogs.map((d) => d.dialog), ['save', 'confirm', 'save', 'confirm', 'save']);
    assert.deepEqual([...readFileSync(image).subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10]);
    assert.equal(readFileSync(model).subarray(0, 4).toString('latin1'), 'glTF');
    assert.equal(readFileSync(text, 'utf8'), 'after the pauses');
  },

  'late-dialog-answers-touch-no-freed-memory'() {
    const text = join(home, 'late.json');
    const { run, reports } = memchecked({
      dialogs: ['after 12000 accept', `after 12000 path ${text}`],
      script: `${settle}
        const accepted = await confirm('keep going?');
        const path = await window.__lumivexBridge.invoke('plugin:dialog|save', { options: { defaultPath: 'late.json' } });
        return { accepted, saved: await settle('save_text_file', { path, content: 'late' }) };`,
    });
    assert.deepEqual(run.result, { accepted: true, saved: { ok: null } });
    assert.equal(readFileSync(text, 'utf8'), 'late');
    assert.deepEqual(reports, []);
  },

  'a-long-session-of-late-dialogs-touches-no-freed-memory'() {
    // What an hour of use does to the shell, compressed: every kind of dialog answered after a
    // user's pause, exports, library actions, title changes and idle gaps long enough for WebKit
    // to release the script contexts it made for earlier messages.
    const folder = join(home, 'session');
    mkdirSync(folder);
    const image = (i) => join(folder, `figure-${i}.png`);
    const opened = join(folder, 'opened.json');
    writeFileSync(opened, JSON.stringify({ arcanixs: [] }));
    const rounds = 3;
    const dialogs = [];
    for (let i = 0; i < rounds; i += 1) dialogs.push('after 20000 accept', `after 12000 path ${image(i)}`);
    dialogs.push(`after 15000 path ${join(folder, 'figure.glb')}`, `after 17000 path ${opened}`,
      'after 15000 accept', 'after 16000 cancel', 'after 18000 accept', `after 20000 path ${join(folder, 'late.txt')}`);
    const { run, reports } = memchecked({
      timeout: 1500000,
      dialogs,
      script: `${startedEditor}${settle}
        const pause = (ms) => new Promise((done) => setTimeout(done, ms));
        const { state } = window.__lumivex;
        const bridge = window.__lumivexBridge;
        const titles = [];
        for (let i = 0; i < ${rounds}; i += 1) {
          for (const title of ['one', 'two', 'three']) {
            titles.push(await settle('plugin:window|set_title', { label: 'main', value: title + ' ' + i }));
          }
          titles.push(await confirm('keep going?'));
          await state.exportPNG();
          await pause(12000);
          titles.push(await settle('save_text_file', { path: ${JSON.stringify(folder)} + '/round-' + i + '.txt', content: 'round ' + i }));
        }
        await state.exportGLB();
        await pause(10000);
        const read = await bridge.invoke('plugin:dialog|open', { options: { filters: [] } })
          .then((path) => bridge.invoke('read_text_file', { path }));
        const message = await settle('plugin:dialog|message', { message: 'a message', title: 'note' });
        const asked = await settle('plugin:dialog|ask', { message: 'replace it?', title: 'question' });
        // The library: save, duplicate, rename, and a delete confirmed after a pause.
        const library = () => [...document.querySelectorAll('.library-item')];
        document.getElementById('library-save-btn').click();
        library()[0].querySelectorAll('button')[1].click();
        await pause(10000);
        library()[0].querySelectorAll('button')[0].click();
        const input = document.querySelector('.library-item-name-input');
        input.value = 'renamed';
        input.dispatchEvent(new Event('blur'));
        const rows = library().length;
        library()[1].querySelectorAll('button')[2].click();
        for (let i = 0; i < 400 && library().length === rows; i += 1) await pause(100);
        const names = library().map((row) => row.querySelector('.library-item-name').textContent);
        const path = await bridge.invoke('plugin:dialog|save', { options: { defaultPath: 'late.txt' } });
        await pause(10000);
        const saved = await settle('save_text_file', { path, content: 'late' });
        return { titles, read, message, asked, rows, names, saved };`,
    });
    assert.deepEqual(run.dialogs.map((d) => d.dialog), [
      ...Array.from({ length: rounds }, () => ['confirm', 'save']).flat(),
      'save', 'open', 'message', 'ask', 'confirm', 'save',
    ]);
    const { titles, read, message, asked, rows, names, saved } = run.result;
    assert.equal(titles.length, rounds * 5);
    assert.ok(titles.every((answer) => answer === true || answer.ok === null), JSON.stringify(titles));
    assert.equal(read, JSON.stringify({ arcanixs: [] }));
    assert.deepEqual([message, asked], [{ ok: null }, { ok: false }]);
    assert.equal(rows, 2);
    assert.equal(names.length, 1);
    assert.deepEqual(saved, { ok: null });
    for (let i = 0; i < rounds; i += 1) {
      assert.deepEqual([...readFileSync(image(i)).subarray(0, 4)], [137, 80, 78, 71]);
      assert.equal(readFileSync(join(folder, `round-${i}.txt`), 'utf8'), `round ${i}`);
    }
    assert.equal(readFileSync(join(folder, 'figure.glb')).subarray(0, 4).toString('latin1'), 'glTF');
    assert.equal(readFileSync(join(folder, 'late.txt'), 'utf8'), 'late');
    assert.deepEqual(reports, []);
  },

  'a-deeply-nested-message-is-refused-and-the-shell-lives-on'() {
    const path = join(home, 'after.txt');
    const run = checked(runShell({
      script: `${settle}
        const handler = window.webkit.messageHandlers.lumivex;
        const deep = '['.repeat(70000) + ']'.repeat(70000);
        const text = '{"cmd":"save_text_file","args":{"path":' + JSON.stringify(${JSON.stringify(path)}) +
          ',"content":' + deep + '}}';
        // The shell's answer is the text of the reply's rejection.
        const answered = (reply) => reply.then(() => 'resolved', (error) => JSON.parse(error.message));
        const bare = await answered(handler.postMessage(text));
        const object = await answered(handler.postMessage({ message: text, bytes: [] }));
        // POSTs to the invoke address without the bridge's token: the deep text framed as the
        // bridge frames it, and bodies WebKit would crash reading (Blobs).
        const address = 'lumivex://localhost/__lumivex/invoke';
        const frame = (message, arrays) => {
          const encoded = new TextEncoder().encode(message);
          const head = new DataView(new ArrayBuffer(8 + 4 * arrays.length));
          head.setUint32(0, encoded.length, true);
          head.setUint32(4, arrays.length, true);
          arrays.forEach((a, i) => head.setUint32(8 + 4 * i, a.length, true));
          const body = new Uint8Array(head.byteLength + encoded.length);
          body.set(new Uint8Array(head.buffer));
          body.set(encoded, head.byteLength);
          return body;
        };
        const post = async (body, headers = {}) =>
          JSON.parse(await (await fetch(address, { method: 'POST', body, headers })).text());
        const form = new FormData();
        form.append('file', new Blob(['x']));
        const posted = [
          await post(frame(text, [])),
          await post(frame(text, []), { 'X-Lumivex-Invoke': 'guess' }),
          await post(new Blob([frame(text, [])])),
          await post(new Blob([])),
          await post(form),
        ];
        const fetched = (await (await fetch(address)).text()).includes('<html');
        // Globals the page swaps after start-up cannot make the bridge send a Blob.
        const RealBytes = Uint8Array;
        const data = new RealBytes([1, 2]);
        window.Uint8Array = function () { return new Blob(['x']); };
        window.DataView = function () { return { setUint32() {} }; };
        const hijacked = await settle('save_binary_file', { path: ${JSON.stringify(path)} + '.bin', data });
        window.Uint8Array = RealBytes;
        const after = await settle('save_text_file', { path: ${JSON.stringify(path)}, content: 'still here' });
        return { big: text.length > 140000, bare, object, posted, fetched, hijacked, after };`,
    }));
    const invalid = { error: 'invalid command message' };
    assert.deepEqual(run.result, {
      big: true,
      bare: invalid,
      object: invalid,
      posted: [invalid, invalid, invalid, invalid, invalid],
      fetched: true,
      hijacked: { ok: null },
      after: { ok: null },
    });
    assert.equal(readFileSync(path, 'utf8'), 'still here');
    assert.deepEqual([...readFileSync(`${path}.bin`)], [1, 2]);
  },

  'a-message-nested-past-the-limit-costs-the-shell-little-memory'() {
    // 128 MiB of "[" posted as a script message, to the shell and, in a run of its own, to a
    // handler that answers without reading it: the difference of their peaks is the shell's own
    // share. WebKit's copies of a message (the one it received, the string it made of it) are
    // in both.
    const size = 128 << 20;
    const post = (handler) => checked(runShell({
      script: `
        const deep = '['.repeat(${size});
        const started = performance.now();
        const answer = await window.webkit.messageHandlers.${handler}.postMessage(deep)
          .then(() => 'resolved', (error) => error.message);
        return { answer, ms: Math.round(performance.now() - started) };`,
    }));
    const shell = post('lumivex');
    const shellRaised = memoryLine('128 MiB of "[" as a script message', shell);
    const discarded = post('e2eDiscard');
    const discardRaised = memoryLine('the same message to a handler that does not read it', discarded);
    assert.deepEqual(JSON.parse(shell.result.answer), { error: 'invalid command message' });
    assert.equal(discarded.result.answer, 'discarded');
    // The shell refuses a message longer than the bridge ever posts before copying its text out
    // of WebKit: nothing of it is the shell's. A copy would be the message's size again.
    const share = shellRaised - discardRaised;
    console.log(`the shell's own share: ${Math.round(share / 1024)} MiB`);
    assert.ok(share * 1024 < size / 4, `the shell's own share was ${Math.round(share / 1024)} MiB`);
  },

  'a-large-command-through-the-bridge-costs-the-shell-about-its-size'() {
    // The bridge's own call with a 128 MiB text: nested past the limit (JSON.stringify is looked
    // up when a command is sent, so the page can hand the bridge any text), then an ordinary
    // save of a 128 MiB text. Each in its own run, so that each has its own peak.
    const size = 128 << 20;
    const deep = checked(runShell({
      script: `${settle}
        const text = '['.repeat(${size});
        const stringify = JSON.stringify;
        JSON.stringify = () => text;
        const started = performance.now();
        const answer = await settle('save_text_file', {});
        JSON.stringify = stringify;
        return { answer, ms: Math.round(performance.now() - started) };`,
    }));
    const deepRaised = memoryLine('128 MiB of "[" through the bridge', deep);
    assert.deepEqual(deep.result.answer, { error: 'invalid command message', type: 'string' });

    const path = join(home, 'big.txt');
    const saved = checked(runShell({
      script: `${settle}
        // Text a command escapes: a quotation mark, a backslash, characters of three bytes.
        const content = 'ルミ"\\\\'.repeat(4) + 'x'.repeat(${size} - 17) + '\\n';
        const started = performance.now();
        const answer = await settle('save_text_file', { path: ${JSON.stringify(path)}, content });
        const after = await settle('save_text_file', { path: ${JSON.stringify(path)} + '.small', content: 'small' });
        return { answer, after, ms: Math.round(performance.now() - started) };`,
    }));
    const savedRaised = memoryLine('128 MiB save_text_file through the bridge', saved);
    assert.deepEqual(saved.result.answer, { ok: null });
    assert.deepEqual(saved.result.after, { ok: null });
    const written = readFileSync(path);
    assert.equal(written.length, size + 16);
    assert.equal(written.subarray(0, 32).toString('utf8'), 'ルミ"\\'.repeat(4));
    assert.equal(written.subarray(-2).toString('latin1'), 'x\n');
    assert.equal(readFileSync(`${path}.small`, 'utf8'), 'small');
    rmSync(path);
    // A large text goes as a POST body that the shell parses as it reads it, refusing a text
    // nested past the limit in its first piece.
    // Measured against a POST of the same size that the shell does not read, which holds WebKit's
    // two copies of what it received: the shell's own share is nothing for the nested text, and
    // for the save the parsed string with the parser's buffers (three times the string).
    const baseline = postedBaseline(size + 64);
    const deepShare = deepRaised - baseline;
    const savedShare = savedRaised - baseline;
    console.log(`the shell's own share: nested ${Math.round(deepShare / 1024)} MiB, saved ${Math.round(savedShare / 1024)} MiB`);
    assert.ok(deepShare * 1024 < size / 4, `nested: the shell's share was ${Math.round(deepShare / 1024)} MiB`);
    assert.ok(savedShare * 1024 < 3.5 * size, `saved: the shell's share was ${Math.round(savedShare / 1024)} MiB`);
  },

  'a-large-byte-save-costs-the-shell-about-its-size'() {
    const size = 128 << 20;
    const path = join(home, 'big.bin');
    const run = checked(runShell({
      script: `${settle}
        const data = new Uint8Array(${size});
        for (let i = 0; i < data.length; i += 4096) data[i] = i >> 12;
        return settle('save_binary_file', { path: ${JSON.stringify(path)}, data });`,
    }));
    const mib = (kib) => Math.round(kib / 1024);
    const raised = run.memory.peakKiB - run.memory.startKiB;
    const held = run.memory.endKiB - run.memory.startKiB;
    console.log(`128 MiB save_binary_file: shell memory ${mib(run.memory.startKiB)} MiB at the start, ` +
      `peak ${mib(run.memory.peakKiB)} MiB (+${mib(raised)} MiB), ${mib(run.memory.endKiB)} MiB just after (+${mib(held)} MiB)`);
    assert.deepEqual(run.result, { ok: null });
    const written = readFileSync(path);
    assert.equal(written.length, size);
    assert.equal(written[4096 * 300], 300 & 255);
    rmSync(path);
    // The shell reads the body once into the array it saves; WebKit's two copies of what it
    // received are in the baseline, a POST of the same size the shell does not read.
    const share = raised - postedBaseline(size + 64);
    console.log(`the shell's own share: ${mib(share)} MiB`);
    assert.ok(share * 1024 < 1.5 * size, `the shell's share was ${mib(share)} MiB`);
  },

  'a-large-read-costs-the-shell-little'() {
    // 128 MiB of NUL bytes: escaped into an answer each would take six bytes.
    const size = 128 << 20;
    const path = join(home, 'zeros.json');
    writeFileSync(path, Buffer.alloc(size));
    const small = join(home, 'marked.json');
    writeFileSync(small, '\uFEFF{"名前":"リング\\u0000"}\u0000');
    // The answer reaches the page in WebKit's small pieces, slowly on a loaded machine.
    const run = checked(runShell({
      timeout: 380000,
      script: `${settle}
        const marked = await settle('read_text_file', { path: ${JSON.stringify(small)} });
        const started = performance.now();
        const read = await settle('read_text_file', { path: ${JSON.stringify(path)} });
        const ms = Math.round(performance.now() - started);
        const text = read.ok;
        let zeros = typeof text === 'string';
        for (let i = 0; zeros && i < text.length; i += 4093) zeros = text.charCodeAt(i) === 0;
        return { marked, length: text?.length, zeros: zeros && text.charCodeAt(text.length - 1) === 0,
                 error: read.error, ms };`,
    }));
    rmSync(path);
    const raised = memoryLine('read_text_file of 128 MiB of NUL bytes', run);
    assert.deepEqual(run.result.marked, { ok: '\uFEFF{"名前":"リング\\u0000"}\u0000' });
    assert.equal(run.result.error, undefined);
    assert.equal(run.result.length, size);
    assert.equal(run.result.zeros, true);
    // The text is sent as its bytes, once. It was 34 times the size, escaped and copied.
    assert.ok(raised * 1024 < 3 * size, `the peak rose by ${Math.round(raised / 1024)} MiB`);
  },

  'a-lone-surrogate-in-a-command-becomes-a-replacement-character'() {
    // A document name read from a file can hold one; it becomes the save dialog's suggested name.
    const chosen = join(home, 'out.json');
    const run = checked(runShell({
      dialogs: [`path ${chosen}`],
      script: `${settle}
        const path = await window.__lumivexBridge.invoke('plugin:dialog|save',
          { options: { defaultPath: 'figure\\ud800 copy.png', filters: [] } });
        const text = await settle('save_text_file',
          { path, content: 'a\\udc00b \\\\ud800 \\ud83d\\ude00', ['key\\udbff']: 1 });
        const bytes = await settle('save_binary_file',
          { path: ${JSON.stringify(home)} + '/bytes\\udfff.bin', data: new Uint8Array([1, 2]) });
        return { text, bytes };`,
    }));
    assert.deepEqual(run.result, { text: { ok: null }, bytes: { ok: null } });
    assert.equal(run.dialogs[0].currentName, 'figure\ufffd copy.png');
    assert.equal(readFileSync(chosen, 'utf8'), 'a\ufffdb \\ud800 \ud83d\ude00');
    assert.deepEqual([...readFileSync(join(home, 'bytes\ufffd.bin'))], [1, 2]);
  },

  'set-title-changes-the-native-window-title'() {
    const run = checked(runShell({
      script: `${settle} return settle('plugin:window|set_title', { label: 'main', value: 'リング - ルミヴェクス NIVO' });`,
    }));
    assert.deepEqual(run.result, { ok: null });
    assert.equal(run.window.title, 'リング - ルミヴェクス NIVO');
  },

  'commands-outside-the-grants-are-refused-with-a-text'() {
    const run = checked(runShell({
      script: `${settle}
        return [
          await settle('plugin:window|set_size', { width: 10, height: 10 }),
          await settle('plugin:shell|open', { path: '/' }),
          await settle('plugin:fs|read_text_file', { path: '/etc/hostname' }),
          await settle('plugin:dialog|ask', { message: 'ok?' }),
          await settle('no_such_command', {}),
          await settle('save_text_file', { content: 'x' }),
        ];`,
      dialogs: ['accept'],
    }));
    assert.deepEqual(run.result.slice(0, 5), [
      { error: 'command plugin:window|set_size not allowed', type: 'string' },
      { error: 'command plugin:shell|open not allowed', type: 'string' },
      { error: 'command plugin:fs|read_text_file not found', type: 'string' },
      { ok: true },
      { error: 'command no_such_command not found', type: 'string' },
    ]);
    assert.equal(run.result[5].type, 'string');
    assert.match(run.result[5].error, /path/);
    assert.equal(run.window.height, 600, 'the refused resize left the window as it was');
  },

  'the-view-never-leaves-the-local-origin'() {
    const run = checked(runShell({
      script: `
        const before = location.href;
        for (const target of ['file:///etc/hostname', 'https://example.com/', 'http://127.0.0.1:9/']) {
          const link = document.createElement('a');
          link.href = target;
          document.body.append(link);
          link.click();
          window.open(target);
        }
        location.href = 'file:///etc/hostname';
        await new Promise((done) => setTimeout(done, 1000));
        return { before, after: location.href };`,
    }));
    assert.deepEqual(run.result, { before: 'lumivex://localhost/index.html', after: 'lumivex://localhost/index.html' });
  },

  'the-settings-dialog-and-the-layer-icons-are-drawn-in-the-page-colours'() {
    // WebKitGTK draws native controls as light GTK widgets: the page draws its own.
    const run = checked(runShell({
      script: `${startedEditor}
        document.getElementById('hdr-settings-btn').click();
        const box = document.querySelector('.settings-control input[type="checkbox"]');
        const style = (element) => {
          const s = getComputedStyle(element);
          return {
            appearance: s.appearance,
            colorScheme: s.colorScheme,
            background: s.backgroundColor,
            image: s.backgroundImage.startsWith('url("data:image/svg+xml,') ? 'svg' : s.backgroundImage,
            color: s.color,
            accent: s.accentColor,
          };
        };
        const select = style(document.querySelector('.settings-control select'));
        box.checked = false;
        const off = style(box);
        box.checked = true;
        const on = style(box);
        const icons = [...document.querySelectorAll('#layer-panel-body .lp-type-icon')];
        return {
          shown: getComputedStyle(document.getElementById('settings-modal')).display !== 'none',
          select, off, on,
          iconColors: [...new Set(icons.map((icon) => getComputedStyle(icon).color))],
          icons: icons.map((icon) => icon.textContent).join(''),
        };`,
    }));
    const { select, off, on, ...rest } = run.result;
    assert.deepEqual(rest, { shown: true, iconColors: ['rgb(208, 204, 232)'], icons: '◎◌⬡✦' });
    const dark = { appearance: 'none', colorScheme: 'dark' };
    assert.deepEqual(
      { ...select, accent: undefined },
      { ...dark, background: 'rgba(30, 24, 60, 0.85)', image: 'svg', color: 'rgb(208, 204, 232)', accent: undefined },
    );
    assert.deepEqual(
      { ...off, color: undefined },
      { ...dark, background: 'rgba(30, 24, 60, 0.85)', image: 'none', accent: 'rgb(139, 108, 255)', color: undefined },
    );
    assert.deepEqual(
      { ...on, color: undefined },
      { ...dark, background: 'rgb(139, 108, 255)', image: 'svg', accent: 'rgb(139, 108, 255)', color: undefined },
    );
  },

  'a-folder-opened-across-a-slow-frame-ends-at-its-natural-height'() {
    // A frame later than the folder's whole transition: WebKit then reports the end of the fade
    // before the frame in which the folder's target height is set.
    const run = checked(runShell({
      script: `${startedEditor}
        const frames = (n) => new Promise((done) => {
          const step = () => (n-- <= 0 ? done() : requestAnimationFrame(step));
          requestAnimationFrame(step);
        });
        const settled = async () => {
          for (let i = 0; i < 100 && document.querySelector('#gui-container .lil-gui.transition'); i += 1) {
            await new Promise((done) => setTimeout(done, 100));
          }
          await frames(3);
        };
        const folderTitled = (pattern) => [...document.querySelectorAll('#gui-container .title')]
          .filter((title) => pattern.test(title.textContent)).pop();
        window.__lumivex.state._selectedLayerId = null;
        [...document.querySelectorAll('#layer-panel-body .lp-layer-name')].find((e) => e.textContent === 'ring-1').click();
        await frames(2);
        folderTitled(/ring-1$/).click();
        requestAnimationFrame(() => setTimeout(() => {
          const start = performance.now();
          while (performance.now() - start < 600);
        }));
        await settled();
        const layerFolder = folderTitled(/ring-1$/).parentElement;
        // Its parameter sub-folder is the first folder inside it; the layer actions follow below.
        const subFolder = layerFolder.querySelector(':scope > .children > .lil-gui');
        subFolder.querySelector(':scope > .title').click();
        await settled();
        const below = document.querySelector('#gui-container > .lil-gui > .children > .lil-gui:last-child');
        return {
          open: [layerFolder, subFolder].map((folder) => !folder.classList.contains('closed')),
          fixedHeights: [...document.querySelectorAll('#gui-container .children')].filter((c) => c.style.height !== '').length,
          inTransition: document.querySelectorAll('#gui-container .lil-gui.transition').length,
          overlap: subFolder.getBoundingClientRect().bottom - below.getBoundingClientRect().top,
        };`,
    }));
    const { overlap, ...rest } = run.result;
    assert.deepEqual(rest, { open: [true, true], fixedHeights: 0, inTransition: 0 });
    assert.ok(overlap <= 0.5, `the folder's rows reach ${overlap}px into the folder below`);
  },

  'the-window-shows-the-page-background-from-its-first-frame'() {
    // Before the page's first frame (a second or more in software): the page's #08080f, not GTK's grey.
    const path = join(picturesFolder(), 'first-frame.png');
    const run = checked(runShell({ firstPicture: path }));
    console.log(`picture: ${path}`);
    assert.ok(run.firstPicture, 'a first frame was drawn');
    assert.equal(run.firstPicture.error, '');
    assert.deepEqual(run.firstPicture.colours, [{ colour: '#08080f', share: 1 }]);
  },

  'every-row-button-can-be-pressed-with-its-list-scrolled'() {
    // WebKitGTK's overlay scroll bar takes presses on about 20px at a list's right edge.
    const entries = Array.from({ length: 10 }, (_, i) => ({
      id: `lib_${i}_e2e`, name: `Entry ${i}`, thumbnail: '', config: {},
      createdAt: '2026-01-05T09:07:00.000Z', updatedAt: '2026-01-05T09:07:00.000Z',
    }));
    const run = checked(runShell({
      dialogs: ['cancel'],
      script: `${startedEditor}${windowDriver('row-buttons')}
        localStorage.setItem('arcanix-library', ${JSON.stringify(JSON.stringify(entries))});
        document.getElementById('library-save-btn').click();
        const { state } = window.__lumivex;
        state.addArcanix();
        state.addArcanix();
        await frames(2);
        const layers = document.getElementById('layer-panel-body');
        const library = document.getElementById('library-list');
        for (const list of [layers, library]) list.scrollTop = 40;
        await frames(2);
        const shown = (list, selector) => [...list.querySelectorAll(selector)].filter((element) => {
          const box = element.getBoundingClientRect();
          const frame = list.getBoundingClientRect();
          return box.top >= frame.top && box.bottom <= frame.bottom;
        });
        const centre = (element) => {
          const box = element.getBoundingClientRect();
          return [box.left + box.width / 2, box.top + box.height / 2];
        };
        const before = await picture('scrolled');
        const rows = () => layers.querySelectorAll('.lp-ax-header, .lp-child-row').length;
        const results = {};
        for (const [name, list, selector] of [
          ['circle delete', layers, '.lp-ax-header .del'],
          ['layer delete', layers, '.lp-child-row .del'],
          ['layer duplicate', layers, '.lp-child-row .lp-icon-btn:nth-last-child(2)'],
          ['library delete', library, '.delete-btn'],
        ]) {
          const button = shown(list, selector).pop();
          const count = rows();
          const reached = await pressedAt(...centre(button));
          results[name] = { reached: reached === button, changedList: rows() !== count };
        }
        return { results, scrollbars: [layers, library].map((list) => list.scrollHeight > list.clientHeight), before };`,
    }));
    console.log(`picture: ${run.result.before}`);
    assert.deepEqual(run.result.scrollbars, [true, true]);
    assert.deepEqual(run.result.results, {
      'circle delete': { reached: true, changedList: true },
      'layer delete': { reached: true, changedList: true },
      'layer duplicate': { reached: true, changedList: true },
      'library delete': { reached: true, changedList: false },
    });
    // The library's delete asks first: the scripted dialog is the proof the press got through.
    assert.deepEqual(run.dialogs.map((d) => d.dialog), ['confirm']);
  },

  'a-library-row-shows-a-long-name-and-its-date-and-its-buttons-on-hover'() {
    const names = ['Fire Tornado 123', '新規アルカニクス (2)'];
    const entries = names.map((name, i) => ({
      id: `lib_${i}_e2e`, name, thumbnail: '', config: {},
      createdAt: '2026-01-05T09:07:00.000Z', updatedAt: '2026-01-05T09:07:00.000Z',
    }));
    const run = checked(runShell({
      script: `${startedEditor}${windowDriver('library-row')}${chooseLanguage}
        localStorage.setItem('arcanix-library', ${JSON.stringify(JSON.stringify(entries))});
        // A language change draws the list again from the storage.
        chooseLanguage('en');
        chooseLanguage('ja');
        await frames(2);
        const rows = [...document.querySelectorAll('#library-list .library-item')];
        const lines = (element) => {
          const range = document.createRange();
          range.selectNodeContents(element);
          return new Set([...range.getClientRects()].map((box) => Math.round(box.top))).size;
        };
        const whole = (element) => element.scrollWidth <= element.clientWidth;
        const readable = rows.map((row) => {
          const name = row.querySelector('.library-item-name');
          const date = row.querySelector('.library-item-date');
          return { name: name.textContent, whole: whole(name), date: date.textContent, dateLines: lines(date), dateWhole: whole(date) };
        });
        const shown = await picture('resting');
        const row = rows[0];
        const box = row.getBoundingClientRect();
        await moveTo(box.left + box.width / 2, box.top + box.height / 2);
        const actions = row.querySelector('.library-item-actions');
        for (let i = 0; i < 40 && getComputedStyle(actions).opacity !== '1'; i += 1) await frames(1);
        const buttons = [...actions.querySelectorAll('button')].map((button) => {
          const b = button.getBoundingClientRect();
          const inRow = b.left >= box.left && b.right <= box.right && b.top >= box.top && b.bottom <= box.bottom;
          return { inRow, onTop: document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2) === button };
        });
        const opacity = getComputedStyle(actions).opacity;
        const hovered = await picture('hovered');
        const rename = actions.querySelector('button').getBoundingClientRect();
        await press([[Math.round(rename.left + rename.width / 2), Math.round(rename.top + rename.height / 2)]]);
        for (let i = 0; i < 40 && !row.querySelector('.library-item-name-input'); i += 1) await frames(1);
        const input = row.querySelector('.library-item-name-input');
        const field = input && {
          whole: input.scrollWidth <= input.clientWidth,
          width: Math.round(input.getBoundingClientRect().width) >= Math.round(row.querySelector('.library-item-info').getBoundingClientRect().width),
        };
        const renaming = await picture('renaming');
        return {
          panel: document.getElementById('library-panel').getBoundingClientRect().width,
          readable, opacity, buttons, field, pictures: [shown, hovered, renaming],
        };`,
    }));
    for (const path of run.result.pictures) console.log(`picture: ${path}`);
    const { panel, readable, opacity, buttons, field } = run.result;
    assert.equal(panel, 220);
    assert.deepEqual(readable, names.map((name) => ({ name, whole: true, date: '2026/01/05 09:07', dateLines: 1, dateWhole: true })));
    assert.equal(opacity, '1');
    assert.deepEqual(buttons, [1, 2, 3].map(() => ({ inRow: true, onTop: true })));
    assert.deepEqual(field, { whole: true, width: true });
  },

  'controls-in-nested-folders-stay-inside-the-panel-with-their-values-whole'() {
    const run = checked(runShell({
      script: `${startedEditor}${windowDriver('nested-folders')}${openFolders}
        [...document.querySelectorAll('#layer-panel-body .lp-layer-name')].find((e) => e.textContent === 'arcanix-1').click();
        await frames(2);
        // Every folder open, the deepest ones too: the panel then scrolls.
        await openFolders(document.getElementById('gui-container'));
        const gui = document.getElementById('gui-container');
        const depth = (element) => {
          let levels = 0;
          for (let up = element.parentElement; up && up !== gui; up = up.parentElement) levels += up.classList.contains('lil-gui') ? 1 : 0;
          // The root panel and the layer's own folder are the first two.
          return levels - 2;
        };
        const panel = gui.getBoundingClientRect();
        const boxes = [...gui.querySelectorAll('.controller input[type="text"], .controller input:not([type])')].filter((box) => box.getClientRects().length && depth(box) >= 2);
        const outside = boxes.filter((box) => box.getBoundingClientRect().right > panel.left + gui.clientWidth).length;
        const cut = boxes.filter((box) => box.closest('.controller.color') && box.scrollWidth > box.clientWidth).map((box) => box.value);
        // The right ends of boxes two and more levels deep, in view, with the panel scrolled.
        const sample = boxes.filter((box) => depth(box) >= 2).slice(0, 40);
        const target = sample.find((box) => box.closest('.controller.color'));
        target.scrollIntoView({ block: 'center' });
        await frames(2);
        const shownBoxes = sample.filter((box) => {
          const b = box.getBoundingClientRect();
          return b.top > panel.top + 10 && b.bottom < panel.bottom - 10;
        }).slice(0, 3);
        const pressed = [];
        for (const box of shownBoxes) {
          const b = box.getBoundingClientRect();
          pressed.push((await pressedAt(b.right - 2, b.top + b.height / 2)) === box);
        }
        return { boxes: boxes.length, outside, cut, scrolled: gui.scrollTop > 0, pressed, picture: await picture('scrolled') };`,
    }));
    console.log(`picture: ${run.result.picture}`);
    const { boxes, picture, ...rest } = run.result;
    assert.ok(boxes > 10, `${boxes} boxes in nested folders`);
    assert.deepEqual(rest, { outside: 0, cut: [], scrolled: true, pressed: [true, true, true] });
  },

  'texts-break-between-words-and-keep-every-character'() {
    const run = checked(runShell({
      script: `${startedEditor}${windowDriver('texts')}${chooseLanguage}${drawnLines}${openFolders}
        const texts = {};
        const pictures = [];
        const label = (controller) => {
          const name = controller.querySelector('.name');
          const range = document.createRange();
          range.selectNodeContents(name);
          const text = range.getBoundingClientRect();
          const box = name.getBoundingClientRect();
          const widget = controller.querySelector('.widget').getBoundingClientRect();
          return { lines: drawnLines(name), inside: text.right <= Math.min(box.right, widget.left) + 0.5 };
        };
        for (const language of ['ja', 'en']) {
          chooseLanguage(language);
          await frames(2);
          const title = document.getElementById('library-title').getBoundingClientRect();
          const buttons = document.getElementById('library-new-btn').getBoundingClientRect();
          const saveButton = document.getElementById('library-save-btn').getBoundingClientRect();
          const panel = document.getElementById('library-panel').getBoundingClientRect();
          const found = {
            libraryEmpty: drawnLines(document.getElementById('library-empty')),
            // Beside the title, or wrapped below it where the row is too narrow for both.
            titleBelow: buttons.top >= title.bottom,
            titleGap: buttons.top >= title.bottom ? Math.floor(buttons.top - title.bottom) : Math.floor(buttons.left - title.right),
            headerInside: saveButton.right <= panel.right,
          };
          // The step angle's label, in the animation folder of a layer.
          [...document.querySelectorAll('#layer-panel-body .lp-layer-name')].find((e) => e.textContent === 'ring-1').click();
          await frames(2);
          await openFolders(document.getElementById('gui-container'));
          const step = [...document.querySelectorAll('#gui-container .controller')].find((c) => c.querySelector('.name').textContent.startsWith(language === 'ja' ? 'ステップ角度' : 'Step Angle'));
          found.stepAngle = label(step);
          window.__lumivex.state._selectedLayerId = null;
          // The image pop-over with the custom visibility boost.
          document.getElementById('hdr-png-btn').click();
          const popover = document.getElementById('png-popover');
          await openFolders(popover);
          const boost = [...popover.querySelectorAll('.controller.option select')].find((select) => select.options.length === 5);
          boost.selectedIndex = 4;
          boost.dispatchEvent(new Event('change'));
          await new Promise((done) => setTimeout(done, 300));
          await frames(2);
          found.sliders = [...popover.querySelectorAll('.controller.number')].filter((c) => c.getClientRects().length)
            .map((c) => ({ ...label(c), slider: Math.round(c.querySelector('.slider').getBoundingClientRect().width) }));
          pictures.push(await picture('image-options-' + language));
          document.getElementById('hdr-png-btn').click();
          texts[language] = found;
        }
        // With no circle left, the layer list says so.
        window.__lumivex.state.config.layers = [];
        for (const language of ['ja', 'en']) {
          chooseLanguage(language);
          await frames(2);
          texts[language].layersEmpty = drawnLines(document.querySelector('#layer-panel-body .lp-empty'));
          pictures.push(await picture('empty-' + language));
        }
        return { texts, pictures };`,
    }));
    for (const path of run.result.pictures) console.log(`picture: ${path}`);
    const { ja, en } = run.result.texts;
    const words = {
      ja: {
        libraryEmpty: ['保存された', 'アルカニクスは', 'ありません。', '「保存」で', '追加できます。'],
        layersEmpty: ['レイヤーが', 'ありません。', 'アルカニクスを', '追加してください。'],
        stepAngle: ['ステップ', '角度°', '（0=なめらか）'],
      },
      en: {
        libraryEmpty: 'No saved designs yet. Click "Save" to add one.'.split(' '),
        layersEmpty: 'No layers yet. Add a arcanix to start editing.'.split(' '),
        stepAngle: 'Step Angle° (0=smooth)'.split(' '),
      },
    };
    const problems = [];
    const check = (ok, text) => ok || problems.push(text);
    for (const [language, found] of Object.entries({ ja, en })) {
      for (const key of ['libraryEmpty', 'layersEmpty']) {
        check(wholeWords(found[key], words[language][key]), `${language} ${key} broken inside a word: ${found[key].join(' / ')}`);
      }
      check(wholeWords(found.stepAngle.lines, words[language].stepAngle), `${language} step angle: ${found.stepAngle.lines.join(' / ')}`);
      check(found.stepAngle.inside, `${language} step angle label runs under its slider`);
      // Beside it, the header's padding leaves what the row has over (3px in Japanese in WebKitGTK);
      // the title must not touch the button. Below it, the row gap.
      check(found.titleGap >= (found.titleBelow ? 4 : 2), `${language}: the library title is ${found.titleGap}px from the New button, ${found.titleBelow ? 'below' : 'beside'} it`);
      check(found.headerInside, `${language}: the Save button is cut by the panel`);
      for (const slider of found.sliders) {
        check(slider.slider >= 60, `${language}: a ${slider.slider}px slider beside "${slider.lines.join(' / ')}"`);
        check(slider.inside, `${language}: "${slider.lines.join(' / ')}" runs under its slider`);
      }
    }
    assert.deepEqual(problems, []);
  },

  'closing-the-window-exits-with-0'() {
    // A smaller default stack shows that the start-up thread asks for its own 8 MiB.
    const run = runShell({ stackKiB: 2048 });
    assert.equal(run.status, 0, run.stderr);
    assert.ok(run.window, 'the window was shown before it closed');
    assert.deepEqual(run.startupThread, { stack: 8388608, name: 'app-context', main: false });
  },

  'a-failing-context-builder-exits-with-101-before-any-window'() {
    const run = runShell({ failContext: true });
    assert.equal(run.status, 101);
    assert.match(run.stderr, /the generated application context failed during its creation: scripted failure/);
    assert.equal(run.window, undefined);
  },
};
cases['the-web-process-runs-in-its-sandbox'] = async () => {
  writeFileSync(join(home, 'wait.js'), `await new Promise((done) => setTimeout(done, 4000)); return 1;`);
  const child = spawn('xvfb-run', [...xvfbArgs(), launcher, '--script', join(home, 'wait.js'), '--close'], {
    env: userEnv(home),
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  let output = '';
  child.stdout.on('data', (chunk) => {
    output += chunk;
  });
  let status;
  const exited = new Promise((done) => child.on('exit', (code) => done((status = code))));
  // Looks for the web process while the page script keeps the program running.
  let web = [];
  while (status === undefined && web.length === 0) {
    await new Promise((done) => setTimeout(done, 100));
    web = descendants(child.pid).filter((args) => args.includes('WebKitWebProcess'));
  }
  assert.equal(await exited, 0);
  assert.ok(web.length > 0, 'a web process was running');
  assert.ok(web.some((args) => args.startsWith('/usr/bin/bwrap ') || args.startsWith('bwrap ')), `web process not sandboxed: ${web.join(' | ')}`);
  assert.match(output, /"result":1/);
};

// A user folder that cannot be made a folder (a file in its way, a name past the system's limit)
// ends the start before the web view, which could not run without it: exit status 101, with the
// folder and why on the error output and in a dialog.
cases['a-user-folder-that-cannot-be-made-ends-the-start-with-101-and-says-why'] = () => {
  const long = join(home, ...Array.from({ length: 25 }, (_, i) => `${i}`.padEnd(199, 'n')));
  const table = [
    {
      what: 'XDG_DATA_HOME naming a file',
      make: () => writeFileSync(join(home, 'data-file'), 'a file'),
      env: { XDG_DATA_HOME: join(home, 'data-file') },
      kind: 'data',
      folder: join(home, 'data-file', 'lumivex-nivo'),
      why: `${join(home, 'data-file')} is not a folder (Not a directory)`,
    },
    {
      what: 'a file named lumivex-nivo in XDG_DATA_HOME',
      make: () => {
        mkdirSync(join(home, 'data-with-file'));
        writeFileSync(join(home, 'data-with-file', 'lumivex-nivo'), 'a file');
      },
      env: { XDG_DATA_HOME: join(home, 'data-with-file') },
      kind: 'data',
      folder: join(home, 'data-with-file', 'lumivex-nivo'),
      why: `${join(home, 'data-with-file', 'lumivex-nivo')} is not a folder (Not a directory)`,
    },
    {
      // The web process's sandbox binds this folder of the data folder's: a file there kills it.
      what: 'a file named mediakeys in the data folder',
      make: () => {
        mkdirSync(join(home, 'data-with-keys', 'lumivex-nivo'), { recursive: true });
        writeFileSync(join(home, 'data-with-keys', 'lumivex-nivo', 'mediakeys'), 'a file');
      },
      env: { XDG_DATA_HOME: join(home, 'data-with-keys') },
      kind: 'data',
      folder: join(home, 'data-with-keys', 'lumivex-nivo', 'mediakeys', 'v1'),
      why: `${join(home, 'data-with-keys', 'lumivex-nivo', 'mediakeys')} is not a folder (Not a directory)`,
    },
    {
      what: 'XDG_CACHE_HOME naming a file',
      make: () => writeFileSync(join(home, 'cache-file'), 'a file'),
      env: { XDG_CACHE_HOME: join(home, 'cache-file') },
      kind: 'cache',
      folder: join(home, 'cache-file', 'lumivex-nivo'),
      why: `${join(home, 'cache-file')} is not a folder (Not a directory)`,
    },
    {
      what: 'an XDG_DATA_HOME of 5,000 characters',
      make: () => {},
      env: { XDG_DATA_HOME: long },
      kind: 'data',
      folder: join(long, 'lumivex-nivo'),
      why: 'File name too long',
    },
  ];
  assert.ok(long.length >= 5000, `${long.length} characters`);
  for (const row of table) {
    row.make();
    const run = runShell({ env: row.env, dialogs: ['accept'], script: 'return "a page ran";' });
    const text = `ルミヴェクス NIVO does not open, since the folder for this user's ${row.kind} cannot be made at ${row.folder}: ${row.why}.`;
    assert.equal(run.status, 101, `${row.what}: exit status ${run.status}: ${run.stderr}`);
    const said = run.stderr.split('\n').filter((line) => line.startsWith('error while running the application: '));
    assert.deepEqual(said, [`error while running the application: ${text}`], row.what);
    assert.deepEqual(run.dialogs, [{ dialog: 'message', title: 'ルミヴェクス NIVO', message: text }], row.what);
    assert.equal(run.result, undefined, `${row.what}: a page ran`);
    assert.equal(run.window, undefined, `${row.what}: a window was shown`);
  }
  // Nothing was made on the way to a folder that could never be made.
  assert.ok(!existsSync(join(home, '0'.padEnd(199, 'n'))), 'folders were made on the way to a name past the limit');
};

// Runs the program as `uid`, not root (for whom no folder is read-only), in user folders under
// `userHome`, which `uid` owns. The display server takes any client, so that the X authority file
// the environment names need not be readable.
const otherUser = 52345;
const attacker = 52346;
function runAsUser(userHome, { uid = otherUser, env = {}, unset = ['XAUTHORITY'], ...options } = {}) {
  return runShell({
    ...options,
    serverArgs: '-ac',
    env: { HOME: userHome, XDG_DATA_HOME: join(userHome, 'data'), XDG_CACHE_HOME: join(userHome, 'cache'),
           XDG_CONFIG_HOME: join(userHome, 'config'), ...env },
    // After xvfb-run, which names its own X authority file.
    wrapper: ['setpriv', `--reuid=${uid}`, `--regid=${uid}`, '--clear-groups', 'env', ...unset.flatMap((name) => ['-u', name]),
              ...(env.XAUTHORITY ? [`XAUTHORITY=${env.XAUTHORITY}`] : [])],
  });
}
function userHomeOf(name, uid = otherUser) {
  chmodSync(home, 0o755);
  const folder = join(home, name);
  mkdirSync(folder, { recursive: true });
  chownSync(folder, uid, uid);
  return folder;
}
const asUser = (uid, ...args) => {
  const run = spawnSync('setpriv', [`--reuid=${uid}`, `--regid=${uid}`, '--clear-groups', ...args], { encoding: 'utf8' });
  assert.equal(run.status, 0, `${args.join(' ')}: ${run.stderr}`);
};

// A data or cache root the user cannot write in (a read-only home, a kiosk account) starts as a
// read-only storage folder does: the page says that nothing is kept, and a cache that cannot be
// made is simply not kept.
cases['a-user-folder-root-that-cannot-be-written-starts-with-nothing-kept'] = () => {
  const table = [
    { what: 'a data root of mode 0555', root: 'XDG_DATA_HOME', kind: 'data', notice: true,
      warning: 'nothing the page stores is kept: the folder for this user\'s data cannot be made at {folder}: Permission denied' },
    { what: 'a cache root of mode 0555', root: 'XDG_CACHE_HOME', kind: 'cache', notice: false,
      warning: 'nothing is cached: the folder for this user\'s cache cannot be made at {folder}: Permission denied' },
    // A link to a folder that is not there (a disk not plugged in) binds nothing in the sandbox.
    { what: 'a data folder that is a link to a folder that does not exist', root: 'XDG_DATA_HOME', kind: 'data', notice: true,
      make: (root) => asUser(otherUser, 'ln', '-s', join(root, 'nowhere'), join(root, 'lumivex-nivo')),
      warning: 'nothing the page stores is kept: the folder for this user\'s data cannot be made at {folder}: {folder} is a link to a folder that does not exist' },
    { what: 'a cache root that is a link to a folder that does not exist', root: 'XDG_CACHE_HOME', kind: 'cache', notice: false,
      link: true,
      warning: 'nothing is cached: the folder for this user\'s cache cannot be made at {folder}: {root} is a link to a folder that does not exist' },
    // A kiosk's data folder, made read-only by the administrator: root may change it anyway.
    { what: 'a data folder of root\'s, mode 0755', root: 'XDG_DATA_HOME', kind: 'data', notice: true,
      make: (root) => mkdirSync(join(root, 'lumivex-nivo'), { mode: 0o755 }),
      warning: 'nothing the page stores is kept: ' },
    // The sandbox enters a folder of the user's own whatever its mode, and binds nothing there.
    { what: 'a data root of mode 0666, which the user cannot enter', root: 'XDG_DATA_HOME', mode: '0666', kind: 'data', notice: true,
      warning: 'nothing the page stores is kept: the folder for this user\'s data cannot be made at {folder}: Permission denied' },
  ];
  for (const [i, row] of table.entries()) {
    const userHome = userHomeOf(`read-only-${i}`);
    const root = join(userHome, 'read-only');
    if (row.link) asUser(otherUser, 'ln', '-s', join(userHome, 'nowhere'), root);
    else asUser(otherUser, 'mkdir', '-m', row.mode ?? (row.make ? '0755' : '0555'), root);
    row.make?.(root);
    const run = runAsUser(userHome, {
      env: { [row.root]: root },
      dialogs: ['accept'],
      script: `${startedEditor}${until}
        const notice = () => document.querySelector('.storage-notice');
        await until(() => notice() && !notice().hidden, 5000);
        return { started: Boolean(window.__lumivex?.viewer?.currentCircle), notice: Boolean(notice() && !notice().hidden) };`,
    });
    assert.equal(run.status, 0, `${row.what}: exit status ${run.status}: ${run.stderr}`);
    assert.deepEqual(run.dialogs, [], row.what);
    assert.ok(run.window, `${row.what}: no window was shown`);
    assert.deepEqual(run.result, { started: true, notice: row.notice }, row.what);
    const warning = row.warning.replaceAll('{folder}', join(root, 'lumivex-nivo')).replaceAll('{root}', root);
    assert.ok(run.stderr.includes(warning), `${row.what}: ${run.stderr}`);
  }
};

// Where the web view's sandbox cannot bind a path of the user's environment, the start ends with
// exit status 101 and why, never by a signal: checked up front where the path is known (the data
// folder's media keys, past bubblewrap's limit from 4,075 characters of data folder; an X
// authority file in a folder the user cannot enter), else caught from WebKit's fatal error (a
// cache root long enough that its fontconfig folder passes that limit).
cases['a-sandbox-that-cannot-bind-a-path-ends-the-start-with-101-and-says-why'] = () => {
  const deep = (base, length) => {
    let path = base;
    while (path.length + 201 < length) path = join(path, 'a'.repeat(200));
    return join(path, 'b'.repeat(length - path.length - 1));
  };
  const said = (run) => run.stderr.split('\n').filter((line) => line.startsWith('error while running the application: '));
  const table = [4075, 4085].map((length) => ({
    what: `a data folder of ${length} characters`,
    make: (userHome) => {
      const root = deep(userHome, length - '/lumivex-nivo'.length);
      asUser(otherUser, 'mkdir', '-p', root);
      return { env: { XDG_DATA_HOME: root } };
    },
    text: (env) => `ルミヴェクス NIVO does not open, since the web view's sandbox cannot take the folder ${env.XDG_DATA_HOME}/lumivex-nivo/mediakeys/v1: File name too long for the sandbox, which puts /oldroot in front of it.`,
  }));
  table.push({
    what: 'an X authority file in a folder the user cannot enter',
    make: () => {
      const locked = join(home, 'locked');
      mkdirSync(locked, { mode: 0o700 });
      writeFileSync(join(locked, 'Xauthority'), '');
      return { env: { XAUTHORITY: join(locked, 'Xauthority') }, unset: [] };
    },
    text: (env) => `ルミヴェクス NIVO does not open, since the web view's sandbox cannot take the X authority file ${env.XAUTHORITY}: Permission denied.`,
  });
  table.push({
    what: 'a cache root whose fontconfig folder is past the sandbox\'s limit',
    make: (userHome) => {
      const root = deep(userHome, 4090 - '/lumivex-nivo'.length);
      asUser(otherUser, 'mkdir', '-p', join(root, 'fontconfig'));
      return { env: { XDG_CACHE_HOME: root } };
    },
    caught: /^error while running the application: readPIDFromPeer: /,
  });
  for (const [i, row] of table.entries()) {
    const userHome = userHomeOf(`sandbox-${i}`);
    const made = row.make(userHome);
    const run = runAsUser(userHome, { ...made, dialogs: ['accept'], script: 'return "a page ran";' });
    assert.equal(run.status, 101, `${row.what}: exit status ${run.status}: ${run.stderr}`);
    assert.equal(run.result, undefined, `${row.what}: a page ran`);
    assert.equal(run.window, undefined, `${row.what}: a window was shown`);
    if (row.text) {
      const text = row.text(made.env);
      assert.deepEqual(said(run), [`error while running the application: ${text}`], row.what);
      assert.deepEqual(run.dialogs, [{ dialog: 'message', title: 'ルミヴェクス NIVO', message: text }], row.what);
    } else {
      assert.equal(said(run).length, 1, `${row.what}: ${run.stderr}`);
      assert.match(said(run)[0], row.caught, row.what);
    }
  }
};

// A data or cache folder that is not the user's own (another user made it, or others may write in
// it) could have what is kept there moved, swapped or locked by them: the start is refused with
// why, in a dialog and on the error output, exit status 101, and nothing is written there.
cases['a-user-folder-that-is-not-the-users-own-ends-the-start-with-101-and-says-why'] = () => {
  const table = [
    { what: 'a data folder of another user, mode 0777', root: 'data', kind: 'data', owner: attacker, mode: 0o777,
      why: `belongs to another user (uid ${attacker})` },
    { what: 'a cache folder of another user, mode 0755', root: 'cache', kind: 'cache', owner: attacker, mode: 0o755,
      why: `belongs to another user (uid ${attacker})` },
    { what: 'the user\'s own data folder, mode 0777', root: 'data', kind: 'data', owner: otherUser, mode: 0o777,
      why: 'may be written by other users (mode 777)' },
    // Whoever may write where the folder is kept, or owns the link to it, may put another in its place.
    { what: 'a data root that is a link to a folder of another user', kind: 'data',
      make: (userHome, i) => {
        const theirs = join(home, `theirs-${i}`);
        mkdirSync(theirs);
        chownSync(theirs, attacker, attacker);
        chmodSync(theirs, 0o777);
        symlinkSync(theirs, join(userHome, 'data'));
        return { folder: join(userHome, 'data', 'lumivex-nivo'), why: `is kept in ${theirs}, which belongs to another user (uid ${attacker})` };
      } },
    { what: 'a data folder that is a link another user made in a shared root', kind: 'data',
      make: (userHome) => {
        const root = join(userHome, 'data');
        mkdirSync(root);
        chmodSync(root, 0o1777);
        asUser(otherUser, 'mkdir', '-m', '0700', join(userHome, 'mine'));
        asUser(attacker, 'ln', '-s', join(userHome, 'mine'), join(root, 'lumivex-nivo'));
        return { folder: join(root, 'lumivex-nivo'), why: `is a link of another user (uid ${attacker})` };
      } },
    { what: 'a data folder that is a link another user made to a folder that does not exist yet', kind: 'data',
      make: (userHome) => {
        const root = join(userHome, 'data');
        mkdirSync(root);
        chmodSync(root, 0o1777);
        asUser(attacker, 'ln', '-s', join(userHome, 'later'), join(root, 'lumivex-nivo'));
        return { folder: join(root, 'lumivex-nivo'), why: `is a link of another user (uid ${attacker})`, dangling: true };
      } },
  ];
  for (const [i, row] of table.entries()) {
    const userHome = userHomeOf(`foreign-${i}`);
    const made = row.make?.(userHome, i) ?? (() => {
      // A shared root anyone may write in, where another user made the folder first.
      const root = join(userHome, row.root);
      mkdirSync(root, { mode: 0o777 });
      chmodSync(root, 0o1777);
      asUser(row.owner, 'mkdir', '-m', row.mode.toString(8), join(root, 'lumivex-nivo'));
      return { folder: join(root, 'lumivex-nivo'), why: row.why };
    })();
    const { folder } = made;
    assert.ok(row.make || existsSync(folder), row.what);
    const run = runAsUser(userHome, { dialogs: ['accept'], script: 'return "a page ran";' });
    const text = `ルミヴェクス NIVO does not open, since the folder for this user's ${row.kind} at ${folder} is not this user's own: ${folder} ${made.why}. Others could change or take away what is kept there.`;
    assert.equal(run.status, 101, `${row.what}: exit status ${run.status}: ${run.stderr}`);
    const said = run.stderr.split('\n').filter((line) => line.startsWith('error while running the application: '));
    assert.deepEqual(said, [`error while running the application: ${text}`], row.what);
    assert.deepEqual(run.dialogs, [{ dialog: 'message', title: 'ルミヴェクス NIVO', message: text }], row.what);
    assert.equal(run.window, undefined, `${row.what}: a window was shown`);
    if (!made.dangling) assert.deepEqual(readdirSync(folder), [], `${row.what}: something was written into the folder`);
  }
};

// A window manager's close request (WM_DELETE_WINDOW, sent from outside as a close button does)
// ends the program within a few seconds whatever the page is doing, with what the page stored
// kept: while it holds a <select>'s option list open (which grabs the pointer), and while a long
// script keeps the page busy.
cases['a-close-request-ends-the-program-whatever-the-page-is-doing'] = () => {
  const closeRequest = join(import.meta.dirname, 'close-request.sh');
  const table = [
    {
      what: 'an option list of the page open',
      body: `
        const { state } = window.__lumivex;
        [...document.querySelectorAll('#layer-panel-body .lp-layer-name')].find((name) => name.textContent === state.config.layers[0].id).click();
        await frames(2);
        await openFolders(document.getElementById('gui-container'));
        const select = [...document.querySelectorAll('#gui-container select')].find((s) => s.getBoundingClientRect().width > 0);
        select.scrollIntoView({ block: 'center' });
        await frames(2);
        const box = select.getBoundingClientRect();
        await press([[Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)]]);
        // The driver finds the open list, and presses none of its options.
        const open = await drive({ pick: -1 }).then(() => 'pressed', (error) => error.message);
        if (!/has no option -1/.test(open)) throw new Error('no option list opened: ' + open);
        await ready();`,
    },
    {
      what: 'the page busy in a long script',
      body: `
        await ready();
        for (const end = Date.now() + 60000; Date.now() < end; );`,
    },
  ];
  for (const [i, row] of table.entries()) {
    const marker = join(home, `close-ready-${i}`);
    const run = runShell({
      close: false,
      wrapper: ['bash', closeRequest, marker, '20'],
      script: `${startedEditor}${windowDriver('close-request')}${settle}${openFolders}
        localStorage.setItem('close-request-probe', ${JSON.stringify(row.what)});
        const ready = () => settle('save_text_file', { path: ${JSON.stringify(marker)}, content: 'ready' });
        ${row.body}
        return 'asked';`,
    });
    assert.ok(existsSync(marker), `${row.what}: the page never got ready: ${run.scriptError ?? run.stderr}`);
    assert.equal(run.status, 0, `${row.what}: exit status ${run.status}: ${run.stderr}`);
    const again = checked(runShell({ script: "return localStorage.getItem('close-request-probe');" }));
    assert.equal(again.result, row.what, `${row.what}: what the page stored was not kept`);
  }
};

cases['without-a-display-the-program-ends-with-101'] = () => {
  const run = runShell({ displayless: true });
  assert.equal(run.status, 101);
  assert.match(run.stderr, /^error while running the application: cannot open a display/m);
  assert.equal(run.window, undefined);
};

// Page-side helper: the names in the stored library.
const libraryNames = `
  const libraryNames = () => JSON.parse(localStorage.getItem('arcanix-library') ?? '[]').map((entry) => entry.name);
`;

// Page-side helper: waits until `ready()` holds, at most `ms`; answers whether it did.
const until = `
  const until = async (ready, ms) => {
    for (const end = Date.now() + ms; Date.now() < end && !ready(); ) await new Promise((done) => setTimeout(done, 50));
    return Boolean(ready());
  };
`;

// Runs `body` with `start(options)`, which starts the launcher (see startShell); whatever it
// started is stopped when the body ends, so that a failed check leaves nothing running.
async function withShells(body) {
  const started = [];
  try {
    return await body((options) => {
      const shell = startShell(launcher, home, options);
      started.push(shell);
      return shell;
    });
  } finally {
    for (const shell of started) shell.stop();
  }
}

// A second copy on the same user folders is refused with its reason, in a dialog and on the error
// output, and opens no page; the first keeps its library whole. `env` is the copies' own.
const secondStartRefused = (env) => withShells(async (start) => {
  const saved = join(home, 'first-saved');
  const refused = join(home, 'second-ended');
  const first = start({
    name: 'first',
    env,
    files: {
      dialogs: 'accept\n',
      script: `${startedEditor}${settle}${libraryNames}${until}
        document.getElementById('library-save-btn').click();
        await settle('save_text_file', { path: ${JSON.stringify(saved)}, content: 'saved' });
        // Until the second copy has ended.
        for (let i = 0; i < 1500 && !('ok' in (await settle('read_text_file', { path: ${JSON.stringify(refused)} }))); i += 1) {
          await new Promise((done) => setTimeout(done, 100));
        }
        // A new project asks first, then goes into the library as an entry of its own.
        document.getElementById('library-new-btn').click();
        await until(() => libraryNames().length >= 2, 20000);
        return libraryNames();`,
    },
  });
  await waitFor(() => existsSync(saved) || first.lines().some((line) => 'scriptError' in line));
  assert.ok(existsSync(saved), `the first copy did not save: ${JSON.stringify(first.lines())}`);
  const second = start({
    name: 'second',
    env,
    files: { dialogs: 'accept\n', script: 'return "a second page ran";' },
  });
  const secondEnd = await second.exited;
  writeFileSync(refused, 'ended');
  const firstEnd = await first.exited;

  const text = /^ルミヴェクス NIVO is already open \(process \d+\) on this user's data in (.*)\. Only one copy may use it at a time, or the saves of one would be lost; this copy does not open\. Use the window that is already open\.$/;
  assert.equal(secondEnd.status, 101, secondEnd.stderr);
  const said = secondEnd.stderr.split('\n').find((line) => line.startsWith('error while running the application: '));
  assert.ok(said, `no reason on the error output: ${secondEnd.stderr}`);
  const why = said.slice('error while running the application: '.length);
  assert.match(why, text);
  assert.equal(why.match(text)[1], join(home, 'data', 'lumivex-nivo'));
  // The same text in a dialog, and no page: no script ran, no window was shown.
  assert.deepEqual(second.lines().filter((line) => !('startupThread' in line)), [
    { dialog: 'message', title: 'ルミヴェクス NIVO', message: why },
  ]);

  assert.equal(firstEnd.status, 0, firstEnd.stderr);
  const names = first.lines().find((line) => 'result' in line || 'scriptError' in line);
  assert.equal(names.scriptError, undefined, names.scriptError);
  assert.equal(names.result.length, 2, JSON.stringify(names.result));
  assert.equal(new Set(names.result).size, 2, `two entries of one name: ${names.result}`);
  const restarted = checked(runShell({ env, script: `${libraryNames} return libraryNames();` }));
  assert.deepEqual(restarted.result, names.result);
});

// Without a session bus, as on the test machines, and on one of its own (dbus-run-session), as on
// a desktop: the storage's lock alone decides, the same with either.
cases['a-second-start-on-the-same-storage-opens-no-page-and-says-why'] = () =>
  secondStartRefused({ DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, 'no-bus')}` });

cases['a-second-start-with-a-session-bus-exits-101-with-its-reason'] = () => {
  assert.ok(process.env.DBUS_SESSION_BUS_ADDRESS, 'the case runs on a session bus of its own (dbus-run-session)');
  return secondStartRefused({});
};

// A save killed part-way leaves its file torn and its record in the storage's record folder. A copy
// refused for the storage another copy holds settles nothing; the next copy that holds it puts the
// file right at its start, before its page has read anything.
cases['a-killed-save-is-settled-at-the-start-that-holds-the-storage-not-by-one-refused'] = () => withShells(async (start) => {
  const killedSave = process.argv[4];
  const folder = join(home, 'figures');
  mkdirSync(folder, { recursive: true });
  const figure = join(folder, 'figure.json');
  const records = join(home, 'data', 'lumivex-nivo', 'kept-saves');
  const old = `{"old": "${'abcdefghij'.repeat(600)}"}`;
  const fresh = `{"new": "${'KLMNOPQRSTUVW'.repeat(200)}"}`;
  const torn = fresh.slice(0, 1500) + old.slice(1500);
  const recordsLeft = () => (existsSync(records) ? readdirSync(records).filter((name) => name.endsWith('.keep')).length : 0);
  const state = () => {
    const bytes = readFileSync(figure, 'utf8');
    const holds = { [old]: 'old', [fresh]: 'new', [torn]: 'torn' }[bytes] ?? `other (${bytes.length} bytes)`;
    return `${holds}, ${recordsLeft()} record`;
  };

  const started = join(home, 'first-started');
  const ended = join(home, 'second-ended');
  const first = start({
    name: 'first',
    files: {
      script: `${settle}
        await settle('save_text_file', { path: ${JSON.stringify(started)}, content: 'started' });
        for (let i = 0; i < 1500 && !('ok' in (await settle('read_text_file', { path: ${JSON.stringify(ended)} }))); i += 1) {
          await new Promise((done) => setTimeout(done, 100));
        }
        return 'ended';`,
    },
  });
  await waitFor(() => existsSync(started) || first.lines().some((line) => 'scriptError' in line));
  assert.ok(existsSync(started), `the first copy did not start: ${JSON.stringify(first.lines())}`);
  // A second name makes the save write in place.
  writeFileSync(figure, old);
  linkSync(figure, join(folder, 'second-name.json'));
  execFileSync(killedSave, [figure, records, fresh, '1500']);
  const killed = state();

  const second = start({ name: 'second', files: { dialogs: 'accept\n', script: 'return "a second page ran";' } });
  const secondEnd = await second.exited;
  const afterRefused = state();
  writeFileSync(ended, 'ended');
  const firstEnd = await first.exited;
  assert.equal(secondEnd.status, 101, secondEnd.stderr);
  assert.equal(firstEnd.status, 0, firstEnd.stderr);

  checked(runShell({ script: 'return "started";' }));
  assert.deepEqual(
    { killed, afterRefused, afterTheNextStart: state() },
    { killed: 'torn, 1 record', afterRefused: 'torn, 1 record', afterTheNextStart: 'new, 0 record' },
  );
});

cases['the-window-takes-an-inner-size-of-400-by-300'] = () => {
  const run = checked(runShell({
    script: `${startedEditor}${windowDriver('small')}${until}
      // Asked as a program does, and as a user dragging the frame in gets it.
      const wide = innerWidth;
      await drive({ resize: [400, 300] });
      await until(() => innerWidth !== wide, 20000);
      await frames(10);
      const viewer = document.getElementById('viewer-panel').getBoundingClientRect();
      const canvas = window.__lumivex.viewer.renderer.domElement.getBoundingClientRect();
      const settings = document.getElementById('hdr-settings-btn').getBoundingClientRect();
      return {
        size: [innerWidth, innerHeight],
        viewerDrawn: [Math.round(canvas.width), Math.round(canvas.height)].join() === [Math.floor(viewer.width), Math.floor(viewer.height)].join(),
        header: settings.right <= innerWidth && settings.bottom <= innerHeight,
        pageScrolled: [document.scrollingElement.scrollLeft, document.scrollingElement.scrollTop],
        picture: await picture('400-by-300'),
      };`,
  }));
  console.log(`picture: ${run.result.picture}`);
  const { picture, ...rest } = run.result;
  assert.deepEqual(rest, { size: [400, 300], viewerDrawn: true, header: true, pageScrolled: [0, 0] });
  assert.deepEqual([run.window.width, run.window.height], [400, 300]);
};

cases['a-killed-web-process-loads-the-page-again-with-the-autosaved-document'] = () => withShells(async (start) => {
  const first = start({
    files: {
      script: `${startedEditor}${until}
        const { state } = window.__lumivex;
        state.addArcanix();
        state.addArcanix();
        // Saved into the library: the entry is the active one and names the window.
        const fresh = document.title;
        document.getElementById('library-save-btn').click();
        await until(() => document.title !== fresh, 20000);
        // The native title follows the page's through the bridge, a moment later.
        await new Promise((done) => setTimeout(done, 1000));
        return { config: JSON.stringify(state.config), autosave: localStorage.getItem('lumivex-autosave-nivo'), title: document.title };`,
      'after-reload': `${startedEditor}
        return { config: JSON.stringify(window.__lumivex.state.config), circle: Boolean(window.__lumivex.viewer.currentCircle) };`,
    },
  });
  const before = await waitFor(() => first.lines().find((line) => 'result' in line || 'scriptError' in line));
  assert.equal(before?.scriptError, undefined, before?.scriptError);
  assert.equal(JSON.parse(before.result.autosave) !== null, true, 'the document was autosaved');
  const titles = () => first.lines().filter((line) => 'window' in line).map((line) => line.window.title);
  assert.equal((await waitFor(() => titles()[0])), before.result.title, 'the window was named by the saved entry');
  assert.notEqual(before.result.title, 'ルミヴェクス NIVO');
  const table = execFileSync('ps', ['-eo', 'pid=,ppid=,args='], { encoding: 'utf8' });
  const web = webProcessIds(table, first.child.pid);
  assert.ok(web.length > 0, 'a web process was running');
  for (const pid of web) process.kill(pid, 'SIGKILL');
  const after = await waitFor(() => first.lines().find((line) => 'reloadResult' in line || line.scriptError));
  const end = await first.exited;
  assert.equal(after?.scriptError, undefined, after?.scriptError);
  assert.ok(after, 'the page was not loaded again');
  assert.equal(end.status, 0, end.stderr);
  assert.deepEqual(after.reloadResult, { config: before.result.config, circle: true });
  // The page came back with no entry open: the title a fresh start shows.
  assert.deepEqual(titles(), [before.result.title, 'ルミヴェクス NIVO']);
});

// The page's storage notice where the user data folder cannot be written: here a read-only bind
// mount of it in a mount namespace of the program's own, which binds root as a folder's mode
// would bind a user.
cases['a-storage-folder-that-cannot-be-written-shows-the-storage-notice'] = async () => {
  const folder = join(home, 'data', 'lumivex-nivo');
  mkdirSync(folder, { recursive: true });
  const readOnly = ['unshare', '--mount', '--propagation', 'private', 'sh', '-c',
    'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" "$0" && exec "$@"', folder];
  const probe = spawnSync(readOnly[0], [...readOnly.slice(1), 'true']);
  if (probe.status !== 0) {
    console.log(`no read-only mount can be made here: ${String(probe.stderr).trim()}`);
    return skipped;
  }
  const { JA_TEXTS } = await import('../../web/editor/texts-ja.js');
  const run = checked(runShell({
    wrapper: readOnly,
    script: `${startedEditor}${until}
      const notice = () => document.querySelector('.storage-notice');
      await until(() => notice() && !notice().hidden, 20000);
      let refused = null;
      try {
        localStorage.setItem('probe', '1');
      } catch (error) {
        refused = error.name;
      }
      return { shown: Boolean(notice() && !notice().hidden), role: notice()?.getAttribute('role'),
               text: notice()?.textContent, refused };`,
  }));
  const { text, ...rest } = run.result;
  assert.deepEqual(rest, { shown: true, role: 'alert', refused: 'QuotaExceededError' });
  assert.equal(text.replace(/\u200b/g, ''), JA_TEXTS.autosaveFailed);
  assert.match(run.stderr, new RegExp(`nothing the page stores is kept: cannot write into the storage folder ${folder}: Read-only file system`));
  assert.deepEqual(readdirSync(folder), []);
};

// Page-side helper: picks option `index` of the list `find()` answers as a person does, with real
// presses through the window driver: one on the list, which opens its popup, one on the option.
// Waits until the panel has been built again with the pick showing; answers the option's label.
const pickFromList = `
  const pickFromList = async (find, index) => {
    const select = find();
    select.scrollIntoView({ block: 'center' });
    await frames(2);
    const box = select.getBoundingClientRect();
    const label = select.options[index].textContent;
    await press([[Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)]]);
    await drive({ pick: index });
    await until(() => {
      const now = find();
      return now && now !== select && now.options[now.selectedIndex]?.textContent === label;
    }, 20000);
    return label;
  };
  const listLabelled = (label) => () => [...document.querySelectorAll('#gui-container .controller.option')]
    .find((c) => c.querySelector('.name').textContent === label)?.querySelector('select');
`;

cases['picks-from-the-theme-preset-and-style-lists-never-end-the-page-process'] = () => {
  // What each pick must leave in the record, by the option's label (a fresh start shows Japanese).
  const themes = Object.fromEntries(Object.entries(JA_TEXTS).filter(([key]) => /^colorTheme[A-Z]/.test(key))
    .map(([key, label]) => [label, key[10].toLowerCase() + key.slice(11)]));
  const presets = {
    [JA_TEXTS.circlePresetCustom]: '',
    ...Object.fromEntries(Object.entries(BUILTIN_PRESETS).map(([key, preset]) => [preset.nameJa || preset.name || key, key])),
  };
  const styles = (type) => Object.fromEntries(STYLE_SELECTORS[type].styles.map((style) => [style, style]));
  const lists = [
    // list, its label, the layer row to show, picks, the record field that keeps the pick, options
    ['theme', JA_TEXTS.colorTheme, 'circle', 40, '_colorTheme', themes],
    ['ring style', JA_TEXTS.ringType, 'Ring', 8, 'style', styles('Ring')],
    ['shape style', JA_TEXTS.shapeType, 'Shape', 8, 'style', styles('Shape')],
    ['preset', JA_TEXTS.circlePreset, 'circle', 10, 'presetKey', presets],
  ];
  const progress = join(home, 'picks-taken');
  const run = runShell({
    script: `${startedEditor}${windowDriver('list-picks')}${settle}${until}${openFolders}${pickFromList}
      const { state } = window.__lumivex;
      const gui = document.getElementById('gui-container');
      const circle = () => state.config.layers[0];
      const recordOf = (row) => (row === 'circle' ? circle() : circle().children.find((layer) => layer.type === row));
      const picks = [];
      for (const [list, label, row, count, field] of ${JSON.stringify(lists.map((l) => l.slice(0, 5)))}) {
        const record = recordOf(row);
        [...document.querySelectorAll('#layer-panel-body .lp-layer-name')].find((name) => name.textContent === record.id).click();
        await frames(2);
        // Every folder open: the panel scrolls, as it does once a few folders are open.
        await openFolders(gui);
        const find = listLabelled(label);
        for (let k = 0; k < count; k += 1) {
          // Another option than the one shown each time, stepping unevenly through the list.
          const shown = find();
          const index = (shown.selectedIndex + 1 + (k % 3)) % shown.options.length;
          const picked = await pickFromList(find, index);
          picks.push([list, picked, recordOf(row)[field]]);
          await settle('save_text_file', { path: ${JSON.stringify(progress)}, content: list + ' ' + (k + 1) });
        }
      }
      return picks;`,
  });
  const taken = existsSync(progress) ? readFileSync(progress, 'utf8') : 'no pick';
  assert.doesNotMatch(run.stderr, /the page's process ended unexpectedly/, `the page's process died after ${taken}`);
  checked(run);
  for (const [list, , , count, field, options] of lists) {
    const picks = run.result.filter(([name]) => name === list);
    assert.equal(picks.length, count, list);
    for (const [, label, value] of picks) assert.equal(value, options[label], `${list} ${label}: ${field} is ${value}`);
  }
};

// The web content processes below `root` (not the network one), from a `ps -eo pid=,ppid=,args=`.
function webProcessIds(table, root) {
  const rows = table.split('\n').map((line) => line.trim().match(/^(\d+)\s+(\d+)\s+(.*)$/)).filter(Boolean)
    .map(([, pid, ppid, args]) => ({ pid: Number(pid), ppid: Number(ppid), args }));
  const below = new Set([root]);
  for (let grown = true; grown; ) {
    grown = false;
    for (const row of rows) {
      if (below.has(row.ppid) && !below.has(row.pid)) {
        below.add(row.pid);
        grown = true;
      }
    }
  }
  return rows.filter((row) => below.has(row.pid) && /WebKitWebProcess/.test(row.args) && !/^(\/usr\/bin\/)?bwrap /.test(row.args)).map((row) => row.pid);
}

const body = cases[caseName];
if (!body) {
  console.error(`unknown case ${caseName}; cases: ${Object.keys(cases).join(', ')}`);
  process.exit(2);
}
try {
  if ((await body()) === skipped) {
    console.log(`skipped ${caseName}`);
    process.exitCode = 77;
  } else {
    console.log(`ok ${caseName}`);
  }
} catch (error) {
  console.error(error);
  process.exitCode = 1;
} finally {
  // Web processes can still be finishing their cache writes after the program has ended.
  if (process.exitCode !== 1 && existsSync(home)) {
    try {
      rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    } catch {
      // a leftover temporary folder fails nothing
    }
  }
}
