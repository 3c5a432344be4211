import test from 'node:test';
import assert from 'node:assert/strict';
import { startServer, launchBrowser, openPage } from './browser.js';

test('the browser harness serves a built fixture page that loads three.js', async () => {
  const server = await startServer();
  const browser = await launchBrowser();
  try {
    const page = await openPage(browser, `${server.url}/test-pages/smoke.html`);
    await page.waitForFunction(() => window.smokeReady);
    assert.equal(await page.evaluate(() => window.smokeReady), '160');
    assert.deepEqual(page.errors, []);
  } finally {
    await browser.close();
    await server.close();
  }
});
