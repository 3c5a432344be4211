// Assembly and per-frame cost of each built-in preset against a fair floor (the same scene graph
// made directly, see assemble-core.js), in Node and in headless Chromium, each in one run.
// Run: node bench/assemble.js [assemblies per preset, default 40]   (Chromium needs the test
// pages built: npx vite build -c vite.test-pages.config.js; pass --node-only to skip it).
// Node 20 builds a three.js material from a spread object several times slower than browsers
// do, so the two columns can differ where a builder spreads its options.
import { BUILTIN_PRESETS } from '../web/model/index.js';
import { measureAssembly } from './assemble-core.js';
import { launchBrowser, openPage, startServer } from '../test/support/browser.js';

const RUNS = Number(process.argv.find((arg) => /^\d+$/.test(arg))) || 40;
const NODE_ONLY = process.argv.includes('--node-only');
const options = { runs: RUNS, warmup: 5, frames: 600 };

console.log(`${RUNS} assemblies per preset (after ${options.warmup} warm-up), medians; onAnimate a mean of ${options.frames} frames`);
console.log('Node', process.version);
const nodeRows = measureAssembly(BUILTIN_PRESETS, options);
console.table(nodeRows);

if (!NODE_ONLY) {
  const server = await startServer();
  const browser = await launchBrowser();
  try {
    const page = await openPage(browser, `${server.url}/test-pages/assemble-bench.html`);
    await page.waitForFunction(() => window.measureAssembly);
    const browserRows = await page.evaluate((opts) => window.measureAssembly(opts), options);
    console.log('Chromium', browser.version());
    console.table(browserRows);
    if (page.errors.length) console.log('page errors:', page.errors);
  } finally {
    await browser.close();
    await server.close();
  }
}
