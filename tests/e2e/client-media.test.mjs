// The client against the mock server: media state in every request, media
// commands, the ended signal and interval timers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { useBrowser, openMockPage } from './mock/harness.mjs';
import { makeWav } from './mock/server.mjs';
import { waitForMedia } from './lib/browser.mjs';

const browser = useBrowser();
const sourceDir = process.env.BRIMZO_SOURCE_DIR ||
  path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

// The application's own track when it is there, else a generated tone.
function trackFile() {
  const mp3 = path.join(sourceDir, 'docroot/1.mp3');
  if (fs.existsSync(mp3)) return { name: 'track.mp3', type: 'audio/mpeg', body: fs.readFileSync(mp3) };
  return { name: 'track.wav', type: 'audio/wav', body: makeWav(20) };
}

test('every request reports paused flag and ready state of each media element with an id', async (t) => {
  const track = trackFile();
  const { mock, page } = await openMockPage(t, browser, {
    files: { [track.name]: track },
    body: `<audio id="player" preload="auto" src="${track.name}"></audio>` +
      '<audio id="empty"></audio><audio src="nothing.wav"></audio>' +
      '<button id="b" data-wt-click="1">b</button>' });
  const lastMedia = () => mock.requests.at(-1).media;
  const clickAndReply = async (ops) => {
    mock.onEvents = () => ops;
    const count = mock.requests.length;
    await page.click('#b');
    await mock.waitForRequest(() => mock.requests.length > count);
  };

  await waitForMedia(page, '#player', (s) => s.readyState >= 1);
  await clickAndReply([['media', 'player', 'play']]);
  assert.deepEqual(Object.keys(lastMedia()).sort(), ['empty', 'player']);
  assert.equal(lastMedia().player[0], true);
  assert.ok(lastMedia().player[1] >= 1, JSON.stringify(lastMedia()));
  assert.deepEqual(lastMedia().empty, [true, 0]);

  await waitForMedia(page, '#player', (s) => !s.paused && s.currentTime > 0.2);
  // The server resends the whole attribute set on any change: an unchanged src must not restart.
  await clickAndReply([['attrs', 'player', { preload: 'auto', src: track.name, 'data-wt-ended': '1' }]]);
  await page.waitForTimeout(100);
  const afterAttrs = await waitForMedia(page, '#player', (s) => !s.paused);
  assert.ok(afterAttrs.currentTime > 0.2, `playback restarted: ${JSON.stringify(afterAttrs)}`);
  await clickAndReply([['media', 'player', 'pause']]);
  assert.equal(lastMedia().player[0], false, 'playing player reported as paused');
  const paused = await waitForMedia(page, '#player', (s) => s.paused);
  assert.ok(paused.currentTime > 0.2);

  await clickAndReply([['media', 'player', 'play']]);
  assert.equal(lastMedia().player[0], true);
  await waitForMedia(page, '#player', (s) => !s.paused);
  await clickAndReply([['media', 'player', 'stop']]);
  await waitForMedia(page, '#player', (s) => s.paused && s.currentTime === 0);
});

// The play-column flow: a new source, a poll timer until the browser has
// metadata, play, then the end of the track.
test('a new src reloads the player, a timer polls until ready, and the end is signalled', async (t) => {
  const { mock, page } = await openMockPage(t, browser, {
    files: { 'short.wav': { type: 'audio/wav', body: makeWav(0.4) } },
    body: '<audio id="player" data-wt-ended="1" preload="none" src="none.wav"></audio>' +
      '<img id="play" data-wt-click="1" alt="play">' });
  mock.onEvents = (r) => {
    const e = r.events[0];
    if (e.s === 'play.click') {
      return [['attrs', 'player', { 'data-wt-ended': '1', preload: 'none', src: 'short.wav' }],
        ['timer', 'poll', 100]];
    }
    if (e.s === 'poll.timeout' && r.media.player[1] >= 1) {
      return [['media', 'player', 'play'], ['timer', 'poll', null]];
    }
    return [];
  };

  await page.click('#play');
  const ended = await mock.waitForEvent({ s: 'player.ended' });
  assert.deepEqual(ended.events, [{ s: 'player.ended' }]);
  assert.equal(ended.media.player[0], true, 'an ended player is paused');
  assert.match((await waitForMedia(page, '#player', (s) => s.ended)).src, /short\.wav$/);

  const isTick = (e) => typeof e.s === 'string' && e.s.endsWith('.timeout');
  const ticks = () => mock.events().filter(isTick).length;
  assert.ok(ticks() >= 1);
  assert.ok(mock.events().every((e) => !isTick(e) || e.s === 'poll.timeout'));
  const ticksAfterStop = ticks();
  await page.waitForTimeout(350);
  assert.equal(ticks(), ticksAfterStop, 'the stopped timer kept ticking');
});

test('a restarted timer ticks at its new interval, once per pending request', async (t) => {
  const { mock, page } = await openMockPage(t, browser, {
    body: '<button id="b" data-wt-click="1">b</button>' });
  let slow = true;
  mock.onEvents = async (r) => {
    if (r.events[0].s === 'b.click') return [['timer', 'tick', 60000], ['timer', 'tick', 40]];
    if (slow) {
      slow = false;
      await new Promise((resolve) => setTimeout(resolve, 400));
    }
    return [];
  };
  await page.click('#b');
  await mock.waitForRequest(() => mock.requests.length >= 4);
  mock.onEvents = () => [['timer', 'tick', null]];
  // While the slow reply was pending, ticks were folded into one queued event.
  assert.deepEqual(mock.requests[2].events, [{ s: 'tick.timeout' }]);
});
