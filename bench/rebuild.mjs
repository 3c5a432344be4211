// First frame after a rebuild against a frame with nothing changed, per built-in preset, in the
// real page (headless Chromium, software WebGL). A rebuild releases every geometry and material
// of the old scene graph; the first frame after it uploads the new geometries and, unless the
// shader programs survived the release, compiles them again. Both frames are measured
// alternately in the same run, so machine load shows in both.
// Run: node bench/rebuild.mjs [rebuilds per preset, default 15]   (needs a page build in dist/,
// or LUMIVEX_TEST_DIST pointing at one). Times are medians.
import { startServer, launchBrowser, openPage } from '../test/support/browser.js';
import { BUILTIN_PRESETS, normalizeConfigArcanixs } from '../web/model/index.js';

const REBUILDS = Number(process.argv[2]) || 15;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

// Runs inside the page: the render loop cannot interleave with this synchronous block.
function measurePreset({ json, rebuilds }) {
  const { state, rebuild, viewer } = window.__lumivex;
  const { renderer, scene, camera } = viewer;
  const gl = renderer.getContext();
  const pixel = new Uint8Array(4);
  // Reading one pixel waits for the draw to finish, which a bare render call does not.
  const frame = () => {
    const start = performance.now();
    viewer.currentCircle?.userData.onAnimate?.(0);
    renderer.render(scene, camera);
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    return performance.now() - start;
  };
  state.config = JSON.parse(json);
  rebuild();
  frame();
  frame();
  const first = [];
  const steady = [];
  const programs = [];
  for (let i = 0; i < rebuilds; i += 1) {
    state.config = JSON.parse(json);
    rebuild();
    first.push(frame());
    steady.push(frame());
    programs.push(renderer.info.programs.length);
  }
  if (!viewer.currentCircle) return { failed: true };
  return { first, steady, programs: Math.max(...programs) };
}

const server = await startServer();
const browser = await launchBrowser();
try {
  const page = await openPage(browser, `${server.url}/`, { viewport: { width: 1280, height: 800 } });
  await page.waitForFunction(() => window.__lumivex);
  console.log(`rebuilds per preset: ${REBUILDS}; medians in ms`);
  console.log('preset'.padEnd(16), 'first frame', 'steady frame', 'first/steady', 'programs');
  const ratios = [];
  for (const [key, preset] of Object.entries(BUILTIN_PRESETS)) {
    const json = JSON.stringify(normalizeConfigArcanixs(structuredClone(preset)));
    const result = await page.evaluate(measurePreset, { json, rebuilds: REBUILDS });
    if (result.failed) {
      console.log(key.padEnd(16), 'assembly failed');
      continue;
    }
    const first = median(result.first);
    const steady = median(result.steady);
    ratios.push(first / steady);
    console.log(
      key.padEnd(16),
      first.toFixed(2).padStart(11),
      steady.toFixed(2).padStart(12),
      (first / steady).toFixed(2).padStart(12),
      String(result.programs).padStart(8),
    );
  }
  console.log(`largest first/steady: ${Math.max(...ratios).toFixed(2)}, median ${median(ratios).toFixed(2)}`);
  if (page.errors.length) console.log('page errors:', page.errors);
} finally {
  await browser.close();
  await server.close();
}
