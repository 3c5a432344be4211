// Rebuild and frame cost of each built-in preset in the real page (headless Chromium, software
// WebGL). A frame (pose + draw) is compared with the same scene drawn without posing, measured
// alternately in the same run, so machine load shows in both.
// Run: npm run bench:frame [-- frames per preset, default 300]   (needs a page build in dist/,
// or LUMIVEX_TEST_DIST pointing at one). Pose is a mean, the other times are medians.
import { startServer, launchBrowser, openPage } from '../test/support/browser.js';
import { BUILTIN_PRESETS, normalizeConfigArcanixs } from '../web/model/index.js';

const FRAMES = Number(process.argv[2]) || 300;
const REBUILDS = 20;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

// Runs inside the page: the render loop cannot interleave with this synchronous block.
function measurePreset({ json, frames, rebuilds }) {
  const { state, rebuild, viewer } = window.__lumivex;
  const { renderer, scene, camera } = viewer;
  const gl = renderer.getContext();
  const pixel = new Uint8Array(4);
  // Reading one pixel waits for the draw to finish, which a bare render call does not.
  const finish = () => gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);

  const rebuildTimes = [];
  for (let i = 0; i < rebuilds; i += 1) {
    state.config = JSON.parse(json);
    const start = performance.now();
    rebuild();
    rebuildTimes.push(performance.now() - start);
  }
  const root = viewer.currentCircle;
  if (!root) return { failed: true };
  renderer.render(scene, camera); // uploads and shader compiles stay out of the frame times
  finish();

  const posed = [];
  const drawn = [];
  for (let i = 0; i < frames; i += 1) {
    let start = performance.now();
    root.userData.onAnimate(i / 60);
    renderer.render(scene, camera);
    finish();
    posed.push(performance.now() - start);

    start = performance.now();
    renderer.render(scene, camera);
    finish();
    drawn.push(performance.now() - start);
  }
  // The page's clock is too coarse for one pose, so the pose alone is a mean over a block.
  const poseStart = performance.now();
  for (let i = 0; i < frames; i += 1) root.userData.onAnimate((frames + i) / 60);
  const poseMean = (performance.now() - poseStart) / frames;
  return { rebuildTimes, posed, poseMean, drawn, objects: renderer.info.render.calls };
}

const server = await startServer();
const browser = await launchBrowser();
try {
  const page = await openPage(browser, `${server.url}/`, { viewport: { width: 1280, height: 800 } });
  await page.waitForFunction(() => window.__lumivex);
  console.log(`frames per preset: ${FRAMES}; times in ms, pose a mean, the others medians`);
  console.log('preset'.padEnd(16), 'rebuild', ' pose', 'frame', 'draw only', 'frame/draw', 'rebuild/draw', 'draw calls');
  for (const [key, preset] of Object.entries(BUILTIN_PRESETS)) {
    const json = JSON.stringify(normalizeConfigArcanixs(structuredClone(preset)));
    const result = await page.evaluate(measurePreset, { json, frames: FRAMES, rebuilds: REBUILDS });
    if (result.failed) {
      console.log(key.padEnd(16), 'assembly failed');
      continue;
    }
    const rebuildMs = median(result.rebuildTimes);
    const frameMs = median(result.posed);
    const drawMs = median(result.drawn);
    console.log(
      key.padEnd(16),
      rebuildMs.toFixed(2).padStart(7),
      result.poseMean.toFixed(3).padStart(5),
      frameMs.toFixed(2).padStart(5),
      drawMs.toFixed(2).padStart(9),
      (frameMs / drawMs).toFixed(2).padStart(10),
      (rebuildMs / drawMs).toFixed(2).padStart(12),
      String(result.objects).padStart(10),
    );
  }
  if (page.errors.length) console.log('page errors:', page.errors);
} finally {
  await browser.close();
  await server.close();
}
