// Opens the folders fixture page (test/pages/folders.html) and drives it: load a document
// and a layer id, read the built controls, move a control, press a button.
import { before, after } from 'node:test';
import { startServer, launchBrowser, openPage } from '../../support/browser.js';

export function useFoldersPage() {
  const ctx = { page: null };
  let server;
  let browser;
  before(async () => {
    server = await startServer();
    browser = await launchBrowser();
    ctx.page = await openPage(browser, `${server.url}/test-pages/folders.html`);
    await ctx.page.waitForFunction(() => window.foldersReady);
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });
  return ctx;
}

// A document of one circle holding the given layers.
export function circleWith(children, circle = {}) {
  return {
    layers: [{ id: 'arcanix-1', type: 'Group', style: 'Container', displayName: 'c1', ...circle, children }],
  };
}

export function load(page, config, id, language = 'en') {
  return page.evaluate(([c, i, l]) => window.folders.load(c, i, l), [config, id, language]);
}

export const describe = (page) => page.evaluate(() => window.folders.describe());
export const layer = (page) => page.evaluate(() => window.folders.layer());
export const calls = (page) => page.evaluate(() => [...window.folders.calls]);
export const clearCalls = (page) => page.evaluate(() => (window.folders.calls.length = 0));
export const set = (page, path, label, value) =>
  page.evaluate(([p, l, v]) => window.folders.set(p, l, v), [path, label, value]);
export const pick = (page, path, label, value) =>
  page.evaluate(([p, l, v]) => window.folders.pick(p, l, v), [path, label, value]);
export const press = (page, path, label) => page.evaluate(([p, l]) => window.folders.press(p, l), [path, label]);

// The controls directly inside one folder (path: folder titles joined by " > ").
export async function controlsIn(page, path) {
  const { controls } = await describe(page);
  return controls.filter((c) => c.path === path);
}

export async function labelsIn(page, path) {
  return (await controlsIn(page, path)).map((c) => c.label);
}

export async function control(page, path, label) {
  const found = (await controlsIn(page, path)).filter((c) => c.label === label);
  if (found.length !== 1) throw new Error(`${found.length} controls "${label}" in "${path}"`);
  return found[0];
}
