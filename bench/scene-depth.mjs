// How deep a chain of objects each of three.js r160's recursive walks gets through before the
// call stack runs out, in Node and in headless Chromium, each as it runs normally and with V8's
// compilers off (compilers off: every frame an interpreter frame, the largest a call can take, as on
// a walk's first runs), beside the assembler's depth limit, which must stay well below them all.
// Depths count objects for the scene walks and layer records for the JSON functions.
// Run: npm run bench:scene-depth   (needs the test pages built: npx vite build -c vite.test-pages.config.js)
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { launchBrowser, openPage, startServer } from '../test/support/browser.js';
import { MAX_LAYER_DEPTH } from '../web/assembler/index.js';

// V8 with only its interpreter.
const INTERPRETED = ['--no-opt', '--no-maglev', '--no-sparkplug'];

async function inNode() {
  const THREE = await import('three');
  const { GLTFExporter } = await import('three/addons/exporters/GLTFExporter.js');
  await import('../test/model-export/glb-support.js');
  const { measureDepths } = await import('./scene-depth-probe.js');
  const { ArcanixAssembler } = await import('../web/assembler/index.js');
  return measureDepths({ THREE, GLTFExporter, ArcanixAssembler });
}

function nodeProcess(flags) {
  const script = fileURLToPath(import.meta.url);
  return JSON.parse(execFileSync(process.execPath, [...flags, script, '--probe'], { encoding: 'utf8', maxBuffer: 1 << 20 }));
}

async function inChromium(flags) {
  const server = await startServer();
  const browser = await launchBrowser({ args: flags.length > 0 ? [`--js-flags=${flags.join(' ')}`] : [] });
  try {
    const page = await openPage(browser, `${server.url}/test-pages/scene-depth.html`);
    await page.waitForFunction(() => window.sceneDepthReady);
    return await page.evaluate(() => window.measureSceneDepths());
  } finally {
    await browser.close();
    await server.close();
  }
}

if (process.argv.includes('--probe')) {
  process.stdout.write(JSON.stringify(await inNode()));
} else {
  const columns = {
    Node: nodeProcess([]),
    'Node, interpreted': nodeProcess(INTERPRETED),
    Chromium: await inChromium([]),
    'Chromium, interpreted': await inChromium(INTERPRETED),
  };
  const rows = [...new Set(Object.values(columns).flatMap((results) => Object.keys(results)))];
  const width = Math.max(...rows.map((name) => name.length));
  const cellWidth = Math.max(...Object.keys(columns).map((name) => name.length));
  const shown = (result) => (result ? (result.bounded ? String(result.depth) : `> ${result.depth}`) : '-');
  console.log(['walk'.padEnd(width), ...Object.keys(columns).map((name) => name.padStart(cellWidth))].join('  '));
  for (const name of rows) {
    console.log([name.padEnd(width), ...Object.values(columns).map((results) => shown(results[name]).padStart(cellWidth))].join('  '));
  }
  const sceneDepths = Object.values(columns).flatMap((results) =>
    Object.entries(results)
      .filter(([name]) => !name.startsWith('JSON'))
      .map(([, result]) => result.depth),
  );
  const shallowest = Math.min(...sceneDepths);
  console.log(
    `\nshallowest walk over a figure: ${shallowest} levels; figures are built ${MAX_LAYER_DEPTH} levels deep ` +
      `(${(shallowest / MAX_LAYER_DEPTH).toFixed(2)} times fewer)`,
  );
}
