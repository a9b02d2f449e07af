// The real application for a test file: one server and one browser shared by its tests, pages
// opened on it, and waiting for a value the page shows.
import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { isDeepStrictEqual } from 'node:util';
import { startServer, serverUnavailable } from './server.mjs';
import { launchBrowser, openPage } from './browser.mjs';

// Why the tests cannot run, or false when they can.
export const skip = serverUnavailable() || false;

// Registers the file's before/after hooks; the returned object's server and browser are set
// once the hooks ran.
export function useApplication() {
  const app = { server: null, browser: null };
  before(async () => {
    if (skip) return;
    app.server = await startServer({ args: ['--docroot', 'docroot', '--accesslog', '-'] });
    app.browser = await launchBrowser();
  });
  after(async () => {
    await app.browser?.close();
    await app.server?.stop();
  });
  // A new page at path (below the deployment path), once its menu is there; closed with t.
  app.open = async (t, { path = '', acceptLanguage } = {}) => {
    const page = await openPage(app.browser, null);
    t.after(() => page.close());
    page.setDefaultTimeout(10000);
    if (acceptLanguage) await page.setExtraHTTPHeaders({ 'Accept-Language': acceptLanguage });
    await page.goto(app.server.url + path);
    await page.waitForSelector('.mainmenu');
    return page;
  };
  return app;
}

// Polls read() until it gives expected; on timeout fails with the last value it saw.
export async function waitForValue(page, read, expected, what, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  let actual = await read();
  while (!isDeepStrictEqual(actual, expected) && Date.now() < deadline) {
    await page.waitForTimeout(50);
    actual = await read();
  }
  assert.deepEqual(actual, expected, what);
}
