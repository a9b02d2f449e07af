// The client against the mock server: clicks, operations, request queueing,
// loading indicator, failures and scroll reports.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openMockPage, deferred } from './mock/harness.mjs';
import { consoleMessages } from './lib/browser.mjs';

const browser = useBrowser();

test('a click posts the closest clickable id and the reply ops are applied in order', async (t) => {
  const { mock, page } = await openMockPage(t, browser, { body:
    '<button id="b" data-wt-click="1"><span id="inside">go</span></button>' +
    '<p id="plain">not clickable</p>' +
    '<ul id="list"><li id="old" class="x" title="t">old</li></ul>' +
    '<table><tbody id="rows"></tbody></table><div id="gone">gone</div>' });
  mock.onEvents = () => [
    ['insert', 'list', null, '<li id="c">c &amp; co</li>'],
    ['insert', 'list', 'c', '<li id="a">a</li><li id="b2">b</li>'],
    ['insert', 'rows', null, '<tr id="r1"><td>cell</td></tr>'],
    ['frobnicate', 'list'],
    ['attrs', 'old', { class: 'y', 'data-k': 'v' }],
    ['inner', 'old', '<b id="bold">new</b>'],
    ['remove', 'gone'],
    ['remove', 'no-such-id'],
    ['title', 'Fresh <title>'],
  ];

  await page.click('#plain');
  await page.click('#inside');
  const request = await mock.waitForEvent({ s: 'b.click' });
  assert.deepEqual(mock.requests.map((r) => r.events), [[{ s: 'b.click' }]]);
  assert.equal(request.contentType, 'application/json');

  await page.waitForFunction(() => document.title === 'Fresh <title>');
  const dom = await page.evaluate(() => ({
    list: [...document.querySelectorAll('#list > li')].map((li) => li.id + ':' + li.textContent),
    row: document.querySelector('#rows > tr > td')?.textContent,
    oldAttrs: [...document.getElementById('old').attributes].map((a) => a.name + '=' + a.value),
    gone: document.getElementById('gone'),
  }));
  assert.deepEqual(dom, {
    list: ['old:new', 'a:a', 'b2:b', 'c:c & co'],
    row: 'cell',
    oldAttrs: ['id=old', 'class=y', 'data-k=v'],
    gone: null,
  });
  const texts = consoleMessages(page).map((m) => m.type + ' ' + m.text).join('\n');
  assert.match(texts, /warning wt: unknown operation skipped/);
  assert.match(texts, /error wt: operation "remove" failed/);
});

test('events raised while a request is in flight go out together, in order, in the next one', async (t) => {
  const { mock, page } = await openMockPage(t, browser, { body:
    '<button id="a" data-wt-click="1">a</button><button id="b" data-wt-click="1">b</button>' +
    '<button id="c" data-wt-click="1">c</button>' });
  const held = deferred();
  mock.onEvents = (r) => (r.events[0].s === 'a.click' ? held.promise : []);

  await page.click('#a');
  await mock.waitForEvent({ s: 'a.click' });
  await page.click('#b');
  await page.click('#c');
  await page.click('#b');
  await page.waitForTimeout(200);
  assert.equal(mock.requests.length, 1, 'a second request went out while the first was in flight');

  held.resolve([['title', 'first done']]);
  await mock.waitForEvent({ s: 'c.click' });
  assert.deepEqual(mock.requests.map((r) => r.events.map((e) => e.s)),
    [['a.click'], ['b.click', 'c.click', 'b.click']]);
  assert.equal(await page.title(), 'first done');
});

test('the loading indicator shows only while a request outlasts the delay', async (t) => {
  const { mock, page } = await openMockPage(t, browser, { indicatorDelay: 300, body:
    '<div class="Wt-loading" id="ind" style="display: none">Loading...</div>' +
    '<button id="slow" data-wt-click="1">slow</button><button id="fast" data-wt-click="1">f</button>' });
  await page.evaluate(() => {
    window.indicatorShown = false;
    new MutationObserver(() => {
      if (document.getElementById('ind').style.display !== 'none') window.indicatorShown = true;
    }).observe(document.getElementById('ind'), { attributes: true });
  });
  const held = deferred();
  mock.onEvents = (r) => (r.events[0].s === 'slow.click' ? held.promise : [['title', 'fast done']]);

  await page.click('#fast');
  await page.waitForFunction(() => document.title === 'fast done');
  await page.waitForTimeout(600);
  assert.equal(await page.evaluate(() => window.indicatorShown), false);

  await page.click('#slow');
  await page.waitForSelector('#ind', { state: 'visible' });
  held.resolve([]);
  await page.waitForSelector('#ind', { state: 'hidden' });
});

test('a failed request is logged and later events still go out', async (t) => {
  const { mock, page } = await openMockPage(t, browser, { body:
    '<button id="x" data-wt-click="1">x</button><button id="y" data-wt-click="1">y</button>' });
  mock.onEvents = (r) => (r.events[0].s === 'x.click' ? { status: 500, json: { error: 'boom' } }
    : [['title', 'recovered']]);

  await page.click('#x');
  await mock.waitForEvent({ s: 'x.click' });
  await page.click('#y');
  await page.waitForFunction(() => document.title === 'recovered');
  assert.ok(consoleMessages(page).some((m) => m.type === 'error' && /update failed/.test(m.text)));
});

test('scrolling a data-wt-scroll element reports where it settled, throttled', async (t) => {
  const rows = Array.from({ length: 200 }, (_, i) => `<div style="height:20px">row ${i}</div>`).join('');
  const { mock, page } = await openMockPage(t, browser, { body:
    `<div id="view" data-wt-scroll="1" style="height:100px;overflow:auto">${rows}</div>` });

  await page.evaluate(async () => {
    const view = document.getElementById('view');
    for (let top = 50; top <= 1000; top += 50) {
      view.scrollTop = top;
      await new Promise((r) => requestAnimationFrame(r));
    }
  });
  await mock.waitForRequest((r) => r.events.some((e) => e.s === 'view.viewport' && e.a[0] === 1000));
  const scrolls = mock.events().filter((e) => e.s === 'view.viewport');
  assert.ok(scrolls.length < 20, `expected throttled reports, got ${scrolls.length}`);
  assert.deepEqual(scrolls.at(-1), { s: 'view.viewport', a: [1000, 100] });
});
