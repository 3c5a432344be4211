// Redrawing the layer list for chains of rings each holding the next (what the Ring's add-child
// button makes), in the real page (headless Chromium): one redraw with its style and layout, as
// the fold toggle of the circle triggers it, per chain depth; the ratio of time per row between
// the deepest and the shallowest chain shows whether the redraw stays linear.
// Run: node bench/layer-list.mjs [redraws per depth, default 5]   (needs a page build in dist/,
// or LUMIVEX_TEST_DIST pointing at one). Times are medians.
import { startServer, launchBrowser, openPage } from '../test/support/browser.js';
import { nestedChain } from '../test/support/nested-chain.js';
import { median } from './assemble-core.js';

const REDRAWS = Number(process.argv[2]) || 5;
const DEPTHS = (process.env.BENCH_DEPTHS ?? "30,250,1000,2000").split(",").map(Number);

function ringChain(depth) {
  const ring = (level) => ({ id: `ring-${level}`, type: 'Ring', style: 'Band', visible: true, params: { innerRadius: 0.6, outerRadius: 0.8 } });
  return { type: 'custom', name: 'chain', layers: [{ id: 'arcanix-1', type: 'Group', style: 'Container', children: [nestedChain(depth, ring)] }] };
}

// Runs inside the page: folds and unfolds the circle (each a whole redraw) and forces layout.
function redraw(count) {
  const times = [];
  for (let i = 0; i < count * 2; i += 1) {
    const start = performance.now();
    document.querySelector('#layer-panel-body .lp-ax-header .lp-collapse-btn').click();
    void document.getElementById('layer-panel-body').scrollHeight;
    if (i % 2 === 1) times.push(performance.now() - start);
  }
  return { times, rows: document.querySelectorAll('#layer-panel-body .lp-child-row').length };
}

const server = await startServer();
const browser = await launchBrowser();
try {
  const results = [];
  for (const depth of DEPTHS) {
    const config = ringChain(depth);
    const page = await openPage(browser, `${server.url}/`, {
      viewport: { width: 1280, height: 800 },
      init: `localStorage.setItem('lumivex-autosave-nivo', ${JSON.stringify(JSON.stringify(config))});`,
    });
    await page.waitForFunction(() => window.__lumivex, null, { timeout: 120000 });
    const { times, rows } = await page.evaluate(redraw, REDRAWS);
    results.push({ depth, rows, ms: median(times) });
    await page.context().close();
  }
  const perRow = (r) => r.ms / (r.rows + 1);
  console.log(`${REDRAWS} redraws per depth; medians`);
  console.table(results.map((r) => ({ 'chain depth': r.depth, 'rows listed': r.rows, 'ms per redraw': r.ms.toFixed(1), 'µs per row': (perRow(r) * 1000).toFixed(1) })));
  console.log(`time per row, deepest against shallowest chain: ${(perRow(results.at(-1)) / perRow(results[0])).toFixed(2)}x (1 is linear)`);
} finally {
  await browser.close();
  await server.close();
}
