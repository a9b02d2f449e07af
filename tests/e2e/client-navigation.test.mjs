// The client against the mock server: internal paths, history and back/forward.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openMockPage } from './mock/harness.mjs';

const browser = useBrowser();

const MENU = '<a id="m1" href="menu_explorer" data-wt-path="/menu_explorer">Explorer</a>' +
  '<a id="m2" href="menu_help" data-wt-path="/menu_help" data-wt-click="1"><span id="m2t">Help</span></a>';

const pathEvents = (mock) => mock.events().filter((e) => e.t === 'path').map((e) => e.p);

// The same journey for a server at the root and one below a deployment path.
for (const deployPath of ['/', '/app']) {
  test(`internal path anchors, back and forward (deployed at ${deployPath})`, async (t) => {
    const { mock, page } = await openMockPage(t, browser, { deployPath, body: MENU });
    const base = deployPath.endsWith('/') ? deployPath : deployPath + '/';
    const pathname = () => page.evaluate(() => location.pathname);

    await page.click('#m1');
    await mock.waitForEvent({ t: 'path', p: '/menu_explorer' });
    assert.equal(await pathname(), base + 'menu_explorer');

    await page.click('#m2t');
    await mock.waitForEvent({ t: 'path', p: '/menu_help' });
    assert.equal(await pathname(), base + 'menu_help');
    // The click on a clickable anchor comes before the navigation it causes.
    assert.deepEqual(mock.events().slice(-2), [{ s: 'm2.click' }, { t: 'path', p: '/menu_help' }]);

    await page.goBack();
    await page.goBack();
    await page.goForward();
    await mock.waitForRequest(() => pathEvents(mock).length === 5);
    assert.deepEqual(pathEvents(mock), ['/menu_explorer', '/menu_help', '/menu_explorer', '/',
      '/menu_explorer']);
    assert.equal(await pathname(), base + 'menu_explorer');
    assert.equal(mock.pageLoads.length, 1, 'navigation reloaded the page');
  });
}

test('a path op pushes a history entry only when the path changes', async (t) => {
  const { mock, page } = await openMockPage(t, browser, {
    body: '<button id="go" data-wt-click="1">go</button>' }, 'menu_help');
  const replies = [[['path', '/menu_help']], [['path', '/menu_explorer']], [['path', '/menu_explorer']]];
  mock.onEvents = () => replies.shift() || [];
  const historyLength = () => page.evaluate(() => history.length);
  const before = await historyLength();

  for (let i = 1; i <= 3; ++i) {
    await page.click('#go');
    await mock.waitForRequest(() => mock.requests.length === i);
    await page.waitForTimeout(50);
  }
  assert.equal(await page.evaluate(() => location.pathname), '/menu_explorer');
  assert.equal(await historyLength(), before + 1);

  await page.goBack();
  await mock.waitForEvent({ t: 'path', p: '/menu_help' });
  assert.equal(mock.pageLoads.length, 1);
});

test('a modified click on an internal path anchor is left to the browser', async (t) => {
  const { mock, page } = await openMockPage(t, browser, { body: MENU });
  await page.click('#m1', { modifiers: ['Shift'] });
  await page.click('#m2');
  await mock.waitForEvent({ t: 'path', p: '/menu_help' });
  assert.deepEqual(pathEvents(mock), ['/menu_help']);
});
