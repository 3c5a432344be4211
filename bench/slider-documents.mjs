// What one rebuild of each document the editor's own sliders make costs in the page (headless
// Chromium, software WebGL): assembly, release (with the garbage collection it leaves) and the
// first frame, each as a ratio to the densest built-in preset in the same run, the first frame
// also against a steady one, and the memory of the page's and the GPU's processes before the
// document is built and after its first frame. Each document is measured in a browser of its own,
// so the memory before it is not what an earlier document left. The four nested rings are also set against a
// floor that builds the same tree directly with one geometry and one material for the copies of
// each repeated layer (bench/nested-rings-floor.js).
// Run: npm run bench:sliders [-- rebuilds per document, default 3]   (needs the test pages:
// npx vite build -c vite.test-pages.config.js). Times are medians, with the fastest and slowest
// rebuild in a table of their own; memory before the first build and the most after one.
import { readFileSync, readdirSync } from 'node:fs';
import { chromium } from 'playwright-core';
import { BROWSER_ARGS, CHROMIUM_PATH, startServer } from '../test/support/browser.js';
import { normalizeConfigArcanixs } from '../web/model/index.js';
import { SLIDER_DOCUMENTS } from '../test/support/slider-documents.js';
import { HOSTILE_DOCUMENTS } from '../test/support/hostile-documents.js';
import { median } from './assemble-core.js';
import { spread } from './settle.js';
import { densestPreset } from './densest-preset.js';

const REBUILDS = Number(process.argv[2]) || 3;
// A document whose first rebuild takes longer than this is rebuilt once more only.
const HEAVY_MS = 20000;
const FILLED_POLYGONS = 'three filled polygons at the loop limit, each repeated 16 times';
const NESTED_RINGS = SLIDER_DOCUMENTS.find(({ name }) => name.startsWith('four nested rings')).name;
const FLOOR = 'floor: the four nested rings made directly, shared per layer';

function documents() {
  const preset = densestPreset();
  const list = [{ name: `densest preset: ${preset.key}`, json: JSON.stringify(preset.config) }];
  for (const { name, text } of SLIDER_DOCUMENTS) list.push({ name, json: JSON.stringify(normalizeConfigArcanixs(JSON.parse(text))) });
  list.push({ name: FLOOR, floor: true });
  const polygons = HOSTILE_DOCUMENTS.find(({ name }) => name === FILLED_POLYGONS);
  if (polygons) list.push({ name: FILLED_POLYGONS, json: JSON.stringify(normalizeConfigArcanixs(JSON.parse(polygons.text))) });
  return list;
}

// Resident memory in MB of the browser's renderer and GPU processes, found below its own pid.
function processMemory(browserPid) {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {
      // gone meanwhile
    }
  }
  const isBelow = (pid) => {
    for (let up = parents.get(pid); up; up = parents.get(up)) if (up === browserPid) return true;
    return false;
  };
  const memory = { page: 0, gpu: 0 };
  for (const pid of parents.keys()) {
    if (!isBelow(pid)) continue;
    try {
      const command = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      const kind = command.includes('--type=renderer') ? 'page' : command.includes('--type=gpu-process') ? 'gpu' : null;
      if (!kind) continue;
      const rss = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
      if (rss) memory[kind] += Number(rss[1]) / 1024;
    } catch {
      // gone meanwhile
    }
  }
  return memory;
}

async function measure(page, pid, entry) {
  const runs = [];
  for (let run = 0; run < REBUILDS; run += 1) {
    await page.evaluate(() => window.sliderBench.collect());
    const before = processMemory(pid);
    const built = await page.evaluate((args) => window.sliderBench.build(args), { json: entry.json, floor: entry.floor === true, steadyFrames: 2 });
    const after = processMemory(pid);
    const release = await page.evaluate(() => window.sliderBench.release());
    // The last steady frame: the one before it may still be finishing the first one's uploads.
    runs.push({ ...built, steady: built.steady.at(-1), release, before, after });
    if (run === 0 && built.assembly + release > HEAVY_MS) {
      run = Math.max(run, REBUILDS - 2);
    }
  }
  const of = (field) => median(runs.map((r) => r[field]));
  const range = (field) => spread(runs.map((r) => r[field]));
  // Before the first build (a page's memory seldom shrinks back after one), and the most after.
  const first = (when, kind) => runs[0][when][kind];
  const most = (when, kind) => Math.max(...runs.map((r) => r[when][kind]));
  return {
    name: entry.name,
    objects: runs[0].objects,
    rebuilds: runs.length,
    assembly: of('assembly'),
    release: of('release'),
    first: of('first'),
    steady: of('steady'),
    spreads: { assembly: range('assembly'), release: range('release'), first: range('first'), steady: range('steady') },
    pageBefore: first('before', 'page'),
    pageAfter: most('after', 'page'),
    gpuBefore: first('before', 'gpu'),
    gpuAfter: most('after', 'gpu'),
  };
}

const LAUNCH_ARGS = [...BROWSER_ARGS, '--js-flags=--expose-gc'];

async function measureInOwnBrowser(server, entry) {
  const browserServer = await chromium.launchServer({ executablePath: CHROMIUM_PATH, headless: true, args: LAUNCH_ARGS });
  const browser = await chromium.connect(browserServer.wsEndpoint());
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const page = await context.newPage();
    page.setDefaultTimeout(0);
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(`${server.url}/test-pages/slider-bench.html`);
    await page.waitForFunction(() => window.sliderBenchReady);
    const result = await measure(page, browserServer.process().pid, entry);
    return { ...result, errors };
  } finally {
    await browser.close();
    await browserServer.close();
  }
}

const server = await startServer();
try {
  const results = [];
  for (const entry of documents()) {
    results.push(await measureInOwnBrowser(server, entry));
    console.error(`measured: ${entry.name}`);
  }
  const [base] = results;
  const x = (value, baseline) => (value / baseline).toFixed(1);
  console.log(`${REBUILDS} rebuilds per document (2 for one over ${HEAVY_MS / 1000} s); medians in ms; memory in MB`);
  console.table(
    results.map((r) => ({
      document: r.name,
      objects: r.objects,
      'assembly ms': Math.round(r.assembly),
      'x preset': x(r.assembly, base.assembly),
      'release ms': Math.round(r.release),
      'x preset ': x(r.release, base.release),
      'first frame ms': Math.round(r.first),
      'x preset  ': x(r.first, base.first),
      'first/steady': (r.first / r.steady).toFixed(2),
      'page MB before': Math.round(r.pageBefore),
      'page MB after': Math.round(r.pageAfter),
      'GPU MB before': Math.round(r.gpuBefore),
      'GPU MB after': Math.round(r.gpuAfter),
    })),
  );
  console.log('fastest–slowest rebuild, ms');
  console.table(
    results.map((r) => ({
      document: r.name,
      rebuilds: r.rebuilds,
      assembly: r.spreads.assembly,
      release: r.spreads.release,
      'first frame': r.spreads.first,
      'steady frame': r.spreads.steady,
    })),
  );
  const rings = results.find((r) => r.name === NESTED_RINGS);
  const floor = results.find((r) => r.name === FLOOR);
  const grown = (r) => r.pageAfter - r.pageBefore + (r.gpuAfter - r.gpuBefore);
  console.log(
    `four nested rings against the floor: assembly and release ${x(rings.assembly + rings.release, floor.assembly + floor.release)}x ` +
      `(${Math.round(rings.assembly + rings.release)} ms against ${Math.round(floor.assembly + floor.release)} ms), ` +
      `memory grown ${x(grown(rings), grown(floor))}x (${Math.round(grown(rings))} MB against ${Math.round(grown(floor))} MB), ` +
      `first frame ${x(rings.first, floor.first)}x (${Math.round(rings.first)} ms against ${Math.round(floor.first)} ms), ` +
      `first frame ${x(rings.first, rings.steady)}x a steady frame (the floor's ${x(floor.first, floor.steady)}x)`,
  );
  for (const r of results) if (r.errors.length) console.log(`page errors with ${r.name}:`, r.errors);
} finally {
  await server.close();
}
