// Browser test harness: Debian's Chromium through playwright-core, pages served from the
// Vite builds on 127.0.0.1. Build first (`make test` does): dist/ and build/test-pages/.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { join, normalize, extname, resolve } from 'node:path';
import { chromium } from 'playwright-core';

export const REPO_ROOT = resolve(new URL('../..', import.meta.url).pathname);
// Overridable so that parallel development builds need not share one output folder.
export const DIST_DIR = process.env.LUMIVEX_TEST_DIST ?? join(REPO_ROOT, 'dist');
export const TEST_PAGES_DIR = process.env.LUMIVEX_TEST_PAGES ?? join(REPO_ROOT, 'build', 'test-pages');

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
};

// Serves `/` from dist/ and `/test-pages/` from build/test-pages/. Resolves to { url, close }.
export async function startServer({ root = DIST_DIR, testPagesRoot = TEST_PAGES_DIR } = {}) {
  const server = createServer(async (req, res) => {
    const pathname = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (pathname === '/favicon.ico') {
      res.writeHead(204).end(); // browsers ask for it unprompted
      return;
    }
    let base = root;
    let rel = pathname;
    if (pathname.startsWith('/test-pages/')) {
      base = testPagesRoot;
      rel = pathname.slice('/test-pages'.length);
    }
    let file = normalize(join(base, rel));
    if (!file.startsWith(base)) {
      res.writeHead(403).end();
      return;
    }
    try {
      if ((await stat(file)).isDirectory()) file = join(file, 'index.html');
      const body = await readFile(file);
      res.writeHead(200, { 'Content-Type': CONTENT_TYPES[extname(file)] ?? 'application/octet-stream' });
      res.end(body);
    } catch {
      res.writeHead(404).end('not found');
    }
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}`,
    close: () => new Promise((ok) => server.close(ok)),
  };
}

export const CHROMIUM_PATH = '/usr/bin/chromium';

// Software WebGL, and nothing running in the background that a measure would catch.
export const BROWSER_ARGS = Object.freeze([
  '--use-angle=swiftshader',
  '--enable-unsafe-swiftshader',
  '--no-sandbox',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
]);

// `args` adds switches of Chromium's own (a benchmark may pass V8 flags with --js-flags).
export function launchBrowser({ args = [] } = {}) {
  if (!existsSync(CHROMIUM_PATH)) throw new Error(`${CHROMIUM_PATH} is missing: run scripts/install-deps.sh`);
  return chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, args: [...BROWSER_ARGS, ...args] });
}

// Opens a page and records its console errors and uncaught exceptions in `page.errors`.
export async function openPage(browser, url, { viewport = { width: 1280, height: 800 }, init } = {}) {
  const context = await browser.newContext({ viewport });
  if (init) await context.addInitScript(init);
  const page = await context.newPage();
  // Software WebGL on a shared machine can be slow to start: generous limits, no fixed waits.
  page.setDefaultTimeout(60000);
  page.setDefaultNavigationTimeout(120000);
  page.errors = [];
  page.on('pageerror', (err) => page.errors.push(String(err)));
  page.on('console', (msg) => {
    if (msg.type() === 'error') page.errors.push(msg.text());
  });
  await page.goto(url);
  return page;
}

// Counts canvas pixels brighter than `threshold` inside a frame (the canvas has no preserved
// drawing buffer, so it is read in an animation frame queued after the page's own).
export function countLitPixels(page, selector = 'canvas', threshold = 24) {
  return page.evaluate(
    ([sel, thr]) =>
      new Promise((done) => {
        requestAnimationFrame(() => {
          const src = document.querySelector(sel);
          const c = document.createElement('canvas');
          c.width = src.width;
          c.height = src.height;
          const ctx = c.getContext('2d');
          ctx.drawImage(src, 0, 0);
          const { data } = ctx.getImageData(0, 0, c.width, c.height);
          let lit = 0;
          for (let i = 0; i < data.length; i += 4) {
            if (Math.max(data[i], data[i + 1], data[i + 2]) > thr) lit += 1;
          }
          done(lit);
        });
      }),
    [selector, threshold],
  );
}

// One server and one browser for a test file, and `open`, which opens a page of the server by
// its path ("/test-pages/panels.html"). Registers the file's before and after hooks.
export function useBrowser({ before, after }) {
  let server;
  let browser;
  before(async () => {
    server = await startServer();
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });
  return function open(path, options = {}) {
    return openPage(browser, `${server.url}${path}`, options);
  };
}

// As `useBrowser`, with `openEditor`, which opens the built editor page and waits until its
// start-up has run.
export function useEditorPage(hooks) {
  const open = useBrowser(hooks);
  return async function openEditor(options = {}) {
    const page = await open('/', options);
    await page.waitForFunction(() => window.__lumivex);
    return page;
  };
}

// Fills the page's local storage with filler items until not one more character fits; answers
// the name of the error the last refused write gave.
export function fillStorage(page) {
  return page.evaluate(() => {
    let chunk = 'x'.repeat(1 << 20);
    let refused = null;
    for (let count = 0; chunk.length > 0; ) {
      try {
        localStorage.setItem(`filler-${count}`, chunk);
        count += 1;
      } catch (error) {
        refused = error.name;
        chunk = chunk.slice(0, chunk.length >> 1);
      }
    }
    return refused;
  });
}
