// Rebuild and frame cost of each built-in preset in the real page (headless Chromium, software
// WebGL). A frame (pose + draw) is compared with the same scene drawn without posing, measured
// alternately in the same run, so machine load shows in both. The same scene is also drawn with
// its double-sided meshes in two passes (three.js's way for transparent double-sided materials)
// and in one, alternately: draw calls and draw times of both.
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
  const meshMaterials = [];
  root.traverse((object) => {
    if (object.isMesh && object.material.side === 2) meshMaterials.push(object.material); // DoubleSide
  });
  const builtSinglePass = meshMaterials.map((material) => material.forceSinglePass);
  const setPasses = (single) => {
    for (const material of meshMaterials) {
      material.forceSinglePass = single;
      material.needsUpdate = true;
    }
  };
  const passes = { two: { times: [] }, one: { times: [] } };
  for (const [name, single] of [['two', false], ['one', true]]) {
    setPasses(single);
    renderer.render(scene, camera); // programs of this mode, outside the timings
    finish();
    passes[name].calls = renderer.info.render.calls;
  }
  for (let i = 0; i < frames; i += 1) {
    for (const [name, single] of [['two', false], ['one', true]]) {
      setPasses(single);
      const start = performance.now();
      renderer.render(scene, camera);
      finish();
      passes[name].times.push(performance.now() - start);
    }
  }
  meshMaterials.forEach((material, i) => {
    material.forceSinglePass = builtSinglePass[i];
    material.needsUpdate = true;
  });

  // The page's clock is too coarse for one pose, so the pose alone is a mean over a block.
  const poseStart = performance.now();
  for (let i = 0; i < frames; i += 1) root.userData.onAnimate((frames + i) / 60);
  const poseMean = (performance.now() - poseStart) / frames;
  return {
    rebuildTimes,
    posed,
    poseMean,
    drawn,
    objects: renderer.info.render.calls,
    passes,
    builtSinglePass: builtSinglePass.every(Boolean) && builtSinglePass.length > 0,
  };
}

const server = await startServer();
const browser = await launchBrowser();
try {
  const page = await openPage(browser, `${server.url}/`, { viewport: { width: 1280, height: 800 } });
  await page.waitForFunction(() => window.__lumivex);
  console.log(`frames per preset: ${FRAMES}; times in ms, pose a mean, the others medians`);
  console.log(
    'preset'.padEnd(16),
    'rebuild',
    ' pose',
    'frame',
    'draw only',
    'frame/draw',
    'rebuild/draw',
    'draw calls',
    '| calls 2-pass',
    '1-pass',
    'draw 2-pass',
    '1-pass',
    '1-pass/2-pass',
    'built 1-pass',
  );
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
      '|',
      String(result.passes.two.calls).padStart(12),
      String(result.passes.one.calls).padStart(6),
      median(result.passes.two.times).toFixed(2).padStart(11),
      median(result.passes.one.times).toFixed(2).padStart(6),
      (median(result.passes.one.times) / median(result.passes.two.times)).toFixed(2).padStart(13),
      String(result.builtSinglePass).padStart(12),
    );
  }
  if (page.errors.length) console.log('page errors:', page.errors);
} finally {
  await browser.close();
  await server.close();
}
