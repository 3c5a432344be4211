// Captures every built-in preset (and a document of filled polygons) as the image exports do (top view opaque, top view boosted on a
// transparent background, side view transparent) and writes them to a folder, or compares two
// such folders pixel for pixel: for checking that a change draws every preset as before.
// Run: node bench/preset-captures.mjs write FOLDER   |   node bench/preset-captures.mjs compare A B
// (needs the test pages: npx vite build -c vite.test-pages.config.js)
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchBrowser, openPage, startServer } from '../test/support/browser.js';

const [mode, first, second] = process.argv.slice(2);
if (!['write', 'compare'].includes(mode) || !first || (mode === 'compare' && !second)) {
  console.error('usage: node bench/preset-captures.mjs write FOLDER | compare FOLDER_A FOLDER_B');
  process.exit(2);
}

const server = await startServer();
const browser = await launchBrowser();
let status = 0;
try {
  const page = await openPage(browser, `${server.url}/test-pages/preset-captures.html`);
  await page.waitForFunction(() => window.presetCapturesReady);
  if (mode === 'write') {
    mkdirSync(first, { recursive: true });
    const keys = await page.evaluate(() => window.presetCaptures.keys());
    const variants = await page.evaluate(() => window.presetCaptures.names());
    for (const key of keys) {
      for (const variant of variants) {
        const url = await page.evaluate(([k, v]) => window.presetCaptures.capture(k, v), [key, variant]);
        writeFileSync(join(first, `${key}-${variant}.png`), Buffer.from(url.split(',')[1], 'base64'));
      }
    }
    console.log(`${keys.length * variants.length} captures written to ${first}`);
  } else {
    const names = readdirSync(first).filter((name) => name.endsWith('.png')).sort();
    const url = (folder, name) => `data:image/png;base64,${readFileSync(join(folder, name)).toString('base64')}`;
    let same = 0;
    for (const name of names) {
      const { differing, largest } = await page.evaluate(([a, b]) => window.presetCaptures.compare(a, b), [url(first, name), url(second, name)]);
      if (differing === 0) same += 1;
      else {
        status = 1;
        console.log(`${name}: ${differing} pixels differ, by up to ${largest}`);
      }
    }
    console.log(`${same} of ${names.length} captures draw the same pixels`);
  }
  if (page.errors.length) console.log('page errors:', page.errors);
} finally {
  await browser.close();
  await server.close();
}
process.exit(status);
