// Glue for client tests: one browser per test file, one mock server and tab per test.
import { before, after } from 'node:test';
import { launchBrowser, openPage } from '../lib/browser.mjs';
import { startMock } from './server.mjs';

export function useBrowser() {
  const holder = {};
  before(async () => { holder.browser = await launchBrowser(); });
  after(async () => { await holder.browser?.close(); });
  return holder;
}

// Starts a mock serving options.body, opens it in a new tab, and tears both down after the test.
export async function openMockPage(t, holder, options = {}, pathBelowDeploy = '') {
  const mock = await startMock(options);
  const page = await openPage(holder.browser, mock.url + pathBelowDeploy);
  t.after(async () => {
    await page.close();
    await mock.close();
  });
  return { mock, page };
}

// A promise the test settles by hand, to hold a reply back.
export function deferred() {
  let resolve;
  const promise = new Promise((r) => { resolve = r; });
  return { promise, resolve };
}
