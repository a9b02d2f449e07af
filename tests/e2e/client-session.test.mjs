// The client against the mock server: lost sessions, keep-alive and close.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openMockPage } from './mock/harness.mjs';

const browser = useBrowser();

test('a no-session reply reloads the page into a new session', async (t) => {
  const { mock, page } = await openMockPage(t, browser, {
    body: '<button id="b" data-wt-click="1">b</button>' }, 'menu_help');
  await mock.waitForAnnouncement('s1');
  mock.expireSessions();
  await page.click('#b');
  await page.waitForFunction(() => window.WtBoot.sid === 's2');
  assert.deepEqual(mock.pageLoads, [{ sid: 's1', path: '/menu_help' }, { sid: 's2', path: '/menu_help' }]);

  await page.click('#b');
  const request = await mock.waitForEvent({ s: 'b.click' });
  assert.equal(request.sid, 's2');
});

test('a booted page announces itself at once, long before its first keep-alive', async (t) => {
  const { mock } = await openMockPage(t, browser, { keepAlive: 300000, body: '<p>idle</p>' });
  await mock.waitForAnnouncement('s1', 3000);
  assert.deepEqual(mock.announcements, ['s1']);
  assert.deepEqual(mock.requests, [], 'more than the announcement went out');
});

test('an idle page sends keep-alives, and traffic postpones them', async (t) => {
  const { mock, page } = await openMockPage(t, browser, { keepAlive: 1000,
    body: '<button id="b" data-wt-click="1">b</button>' });
  const first = await mock.waitForEvent({ t: 'keepalive' });
  assert.deepEqual(first.events, [{ t: 'keepalive' }]);
  assert.deepEqual(first.media, {});

  const start = Date.now();
  for (let i = 0; i < 8; ++i) {
    await page.click('#b');
    await page.waitForTimeout(200);
  }
  const keepalives = () => mock.events().filter((e) => e.t === 'keepalive').length;
  assert.equal(keepalives(), 1, `keep-alive sent within ${Date.now() - start} ms of clicks`);
  await mock.waitForRequest(() => keepalives() === 2);
});

test('leaving the page sends close as a beacon', async (t) => {
  const { mock, page } = await openMockPage(t, browser, {
    body: '<audio id="player"></audio>' });
  await page.goto('about:blank');
  const close = await mock.waitForEvent({ t: 'close' });
  assert.deepEqual(close.events, [{ t: 'close' }]);
  assert.deepEqual(close.media, { player: [true, 0] });
  assert.match(close.contentType, /^text\/plain/);
});
