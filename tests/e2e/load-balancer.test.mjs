// Two servers behind HAProxy with cookie affinity: a visitor's events reach the process that
// holds the session, and once that process stops, the next event brings the page back as a new
// session on the other one.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, serverUnavailable } from './lib/server.mjs';
import { launchBrowser, openPage, consoleMessages, waitForMedia } from './lib/browser.mjs';
import { startHaproxy, haproxyUnavailable } from './lib/haproxy.mjs';
import { waitForValue } from './lib/app.mjs';

const skip = serverUnavailable() || haproxyUnavailable() || false;

const ENGLISH_TITLE = 'Tesmor track browser';
const POLISH_TITLE = 'Tesmor – przeglądarka utworów';
const AUDIO = '.marginforanim audio';
// How long a visitor of a stopped server may wait for the page to come back.
const FAILOVER_MS = 10000;

const servers = {};  // by the name HAProxy knows them by (the value of the SRV cookie)
let proxy;
let browser;
const started = [];  // stopped in reverse order, whatever happened

before(async () => {
  if (skip) return;
  for (const name of ['brimzo1', 'brimzo2']) {
    servers[name] = await startServer({ args: ['--docroot', 'docroot'] });
    started.push(servers[name]);
  }
  proxy = await startHaproxy({
    servers: Object.entries(servers).map(([name, server]) => ({ name, port: server.port })),
  });
  started.push(proxy);
  browser = await launchBrowser();
  started.push({ stop: () => browser.close() });
});

after(async () => {
  for (const running of started.reverse()) {
    await running.stop().catch((err) => console.error('cleanup:', err));
  }
});

const sessionId = (page) => page.evaluate(() => window.WtBoot.sid);
const pathname = (page) => page.evaluate(() => location.pathname);
const shownPages = (page) => page.$$eval('.contents > div', (pages) =>
  pages.filter((p) => p.checkVisibility()).map((p) => p.textContent.trim()));
const eventsSeenBy = (server) => server.log().split('\n').filter((line) => line.includes('"POST '));

async function affinityCookie() {
  const cookies = await browser.context.cookies(proxy.url);
  return cookies.find((c) => c.name === 'SRV')?.value;
}

async function enterExplorerAndPlay(page) {
  await page.click('.mainmenu a[href$="menu_explorer"]');
  await page.waitForFunction((sel) => document.querySelector(sel) &&
    document.querySelectorAll('.marginforanim .Wt-tv-row').length === 2, AUDIO);
  await page.locator('.marginforanim .Wt-tv-row', { hasText: 'Artist 0' })
    .locator('.Wt-tv-c').nth(6).locator('img').nth(0).click();
  await waitForMedia(page, AUDIO, (s) => s.src.endsWith('/1.mp3') && !s.paused && s.currentTime > 0);
}

// Marks the document, so that a reload shows as the mark's absence.
const markDocument = (page) => page.evaluate(() => { window.sameDocument = true; });
const isSameDocument = (page) => page.evaluate(() => window.sameDocument === true);

// Waits, through the navigation, for a new document that shows the menu again.
async function waitForReloadedPage(page, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const reloaded = await page.evaluate(() => window.sameDocument !== true &&
      document.readyState === 'complete' && !!document.querySelector('.mainmenu'))
      .catch(() => false);  // the old document went away while we asked
    if (reloaded) return;
    if (Date.now() > deadline) {
      throw new Error(`the page did not come back within ${timeoutMs} ms\n` +
        `--- haproxy ---\n${proxy.log()}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

test('events stay with the session\'s server; when it stops, the page comes back on the other',
  { skip }, async (t) => {
    const page = await openPage(browser, null);
    t.after(() => page.close());
    page.setDefaultTimeout(10000);
    await page.goto(proxy.url);
    await page.waitForSelector('.mainmenu');
    await markDocument(page);
    const firstSession = await sessionId(page);

    await page.click('.lang_button_pl');
    await waitForValue(page, () => page.title(), POLISH_TITLE, 'Polish title');
    await enterExplorerAndPlay(page);
    // An event sent to the other server would have reloaded the page into a new session.
    assert.equal(await isSameDocument(page), true, 'the page reloaded during the journey');

    const holder = await affinityCookie();
    assert.ok(holder in servers, `SRV cookie: ${holder}`);
    const [other] = Object.keys(servers).filter((name) => name !== holder);
    assert.notEqual(eventsSeenBy(servers[holder]).length, 0, `${holder} saw no events`);
    assert.deepEqual(eventsSeenBy(servers[other]), [], `${other} saw events of ${holder}'s session`);

    await servers[holder].stop();
    await page.click('.mainmenu a[href$="menu_help"]');
    await waitForReloadedPage(page, FAILOVER_MS);

    assert.equal(await affinityCookie(), other, 'the session\'s new server');
    assert.notEqual(await sessionId(page), firstSession);
    // A new session, at the address the click had moved to, in the browser's language again.
    await waitForValue(page, () => page.title(), ENGLISH_TITLE, 'title of the new session');
    assert.match(await pathname(page), /^\/menu_help(\/|$)/);

    // ... and it works, without another reload.
    await markDocument(page);
    await page.click('.mainmenu a[href$="menu_help"]');
    await waitForValue(page, () => shownPages(page), ['help'], 'pages shown after Help');
    await page.click('.lang_button_pl');
    await waitForValue(page, () => page.title(), POLISH_TITLE, 'Polish title on the new server');
    await enterExplorerAndPlay(page);
    assert.equal(await isSameDocument(page), true, 'the new session was lost again');
    assert.notEqual(eventsSeenBy(servers[other]).length, 0, `${other} saw no events`);

    const errors = consoleMessages(page).filter((m) => m.type === 'pageerror');
    assert.deepEqual(errors, [], 'the page raised script errors');
  });
