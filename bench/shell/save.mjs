// A 20 MB save through the real bridge (the page's file bridge, the shell's pieces and its
// temporary file), against one write() of the same bytes to the same folder in the same run.
//   node bench/shell/save.mjs [LAUNCHER] [RUNS]
import { mkdtempSync, openSync, writeSync, closeSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { runShell, checked, pageModulesScript } from '../../test/e2e/launcher-run.mjs';

const launcher = process.argv[2] ?? 'build/native/src/app/lumivex-nivo-test-launcher';
const runs = Number(process.argv[3] ?? 3);
const SIZE = 20 * 1024 * 1024;
const fill = (i) => (i * 31 + (i >> 12)) & 255;

const home = mkdtempSync(join(tmpdir(), 'lumivex-bench-save-'));
const target = join(home, 'big.glb');
const pieces = join(home, 'pieces.glb');
const run = checked(runShell(launcher, home, {
  dialogs: Array.from({ length: runs }, () => `path ${target}`),
  script: `${pageModulesScript()}
    const bytes = new Uint8Array(${SIZE});
    for (let i = 0; i < bytes.length; i += 1) bytes[i] = (i * 31 + (i >> 12)) & 255;
    const saves = [];
    for (let r = 0; r < ${runs}; r += 1) {
      // The longest time the page's own thread went without running its timer.
      let longest = 0;
      let last = performance.now();
      const tick = setInterval(() => { const now = performance.now(); longest = Math.max(longest, now - last); last = now; }, 5);
      const start = performance.now();
      await fileBridge.saveFile(bytes, 'big.glb', []);
      const ms = performance.now() - start;
      clearInterval(tick);
      saves.push({ ms, longestPagePause: longest });
    }
    // The same pieces sent one by one, each timed from the page: the longest any piece held the
    // shell's main thread is below its round trip.
    let slowest = 0;
    const invoke = window.__lumivexBridge.invoke;
    for (let offset = 0; offset < bytes.length; offset += 262144) {
      const end = Math.min(offset + 262144, bytes.length);
      const t = performance.now();
      await invoke('write_binary_file_chunk', { path: ${JSON.stringify(pieces)}, data: bytes.subarray(offset, end), append: offset > 0, last: end === bytes.length });
      slowest = Math.max(slowest, performance.now() - t);
    }
    return { saves, slowest };`,
}));

const expected = Buffer.alloc(SIZE);
for (let i = 0; i < SIZE; i += 1) expected[i] = fill(i);
if (!readFileSync(target).equals(expected) || !readFileSync(pieces).equals(expected)) {
  throw new Error('the saved file differs from the bytes');
}
const writes = [];
for (let r = 0; r < runs; r += 1) {
  const fd = openSync(join(home, `plain-${r}.bin`), 'w');
  const start = process.hrtime.bigint();
  writeSync(fd, expected);
  writes.push(Number(process.hrtime.bigint() - start) / 1e6);
  closeSync(fd);
}
rmSync(home, { recursive: true, force: true });

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const save = median(run.result.saves.map((s) => s.ms));
const write = median(writes);
console.log(`20 MB saves through the bridge, ms: ${run.result.saves.map((s) => s.ms.toFixed(0)).join(' ')} (median ${save.toFixed(0)})`);
console.log(`one write() of the same bytes, ms: ${writes.map((w) => w.toFixed(1)).join(' ')} (median ${write.toFixed(1)})`);
console.log(`longest page pause during a save, ms: ${Math.max(...run.result.saves.map((s) => s.longestPagePause)).toFixed(0)}`);
console.log(`slowest piece round trip, ms: ${run.result.slowest.toFixed(0)}`);
console.log(`ratio save / write: ${(save / write).toFixed(1)}`);
