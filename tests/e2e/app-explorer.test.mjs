// The real application in the browser: the explorer's track table and playing tracks from its
// Play column, and what navigation does to both.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { sourceDir } from './lib/server.mjs';
import { consoleMessages, mediaState, waitForMedia, screenshot } from './lib/browser.mjs';
import { skip, useApplication, waitForValue } from './lib/app.mjs';

const AUDIO = '.marginforanim audio';
const COLUMNS = ['Artist', 'Title', 'Genre', 'Album', 'Year', 'Track', 'Play'];
const ALL_STOPPED = [['play.png', 'stop.png'], ['play.png', 'stop.png']];

const app = useApplication();
const open = (t) => app.open(t);

const audioId = (page) => page.evaluate((sel) => document.querySelector(sel)?.id ?? '', AUDIO);

// Waits until the explorer shows a table whose player is not previousAudioId; returns its id.
async function waitForNewTable(page, previousAudioId = '') {
  await page.waitForFunction(([sel, previous]) => {
    const audio = document.querySelector(sel);
    return audio && audio.id !== previous &&
      document.querySelectorAll('.marginforanim .Wt-tv-row').length === 2 &&
      document.querySelector('.marginforanim').checkVisibility();
  }, [AUDIO, previousAudioId]);
  return audioId(page);
}

async function enterExplorer(page, previousAudioId = '') {
  await page.click('.mainmenu a[href$="menu_explorer"]');
  return waitForNewTable(page, previousAudioId);
}

async function showHelp(page) {
  await page.click('.mainmenu a[href$="menu_help"]');
  await page.getByText('help', { exact: true }).waitFor({ state: 'visible' });
}

const columnTitles = (page) =>
  page.$$eval('.marginforanim .Wt-tv-header .Wt-tv-hc', (hs) => hs.map((h) => h.textContent));
const row = (page, r) => page.locator('.marginforanim .Wt-tv-row', { hasText: `Artist ${r}` });
const playCell = (page, r) => row(page, r).locator('.Wt-tv-c').nth(6);
const clickPlay = (page, r) => playCell(page, r).locator('img').nth(0).click();
const clickStop = (page, r) => playCell(page, r).locator('img').nth(1).click();

// [[play icon, stop icon] of row 0, ... of row 1], by image file.
const iconSources = (page) => page.$$eval('.marginforanim .Wt-tv-row', (rows) => rows
  .sort((a, b) => a.getBoundingClientRect().top - b.getBoundingClientRect().top)
  .map((r) => [...r.querySelectorAll('.Wt-tv-c')[6].querySelectorAll('img')]
    .map((img) => img.getAttribute('src'))));
const expectIcons = (page, expected, what) => waitForValue(page, () => iconSources(page), expected, what);

const playingTrack = (name) => (s) => s.src.endsWith('/' + name) && !s.paused && s.currentTime > 0;

function assertNoScriptErrors(page) {
  const errors = consoleMessages(page).filter((m) => m.type === 'pageerror');
  assert.deepEqual(errors, [], 'the page raised script errors');
}

test('the explorer shows the track table with a Play column', { skip }, async (t) => {
  const page = await open(t);
  await enterExplorer(page);
  assert.equal(await page.evaluate(() => location.pathname), '/menu_explorer');

  assert.deepEqual(await columnTitles(page), COLUMNS);
  for (const r of [0, 1]) {
    const cells = await row(page, r).locator('.Wt-tv-c').allTextContents();
    assert.deepEqual(cells, COLUMNS.slice(0, 6).map((label) => `${label} ${r}`).concat(['']),
      `row ${r}`);
  }
  await expectIcons(page, ALL_STOPPED, 'icons of a new table');
  // The visitor sees the icons, not broken-image placeholders.
  await page.waitForFunction(() => [...document.querySelectorAll('.marginforanim .Wt-tv-row img')]
    .every((img) => img.complete && img.naturalWidth > 0));

  const audio = await mediaState(page, AUDIO);
  assert.ok(audio.src.endsWith('/Lintover.mp3'), audio.src);
  assert.equal(audio.paused, true);
  assertNoScriptErrors(page);
});

test('play, pause, resume, switch and stop from the Play column', { skip }, async (t) => {
  const page = await open(t);
  await enterExplorer(page);

  await clickPlay(page, 0);
  await expectIcons(page, [['pause.png', 'stop.png'], ['play.png', 'stop.png']], 'row 0 playing');
  // Still playing once it has been going for a while.
  await waitForMedia(page, AUDIO, (s) => playingTrack('1.mp3')(s) && s.currentTime > 0.5);

  await clickPlay(page, 0);
  const paused = await waitForMedia(page, AUDIO, (s) => s.paused);
  assert.ok(paused.src.endsWith('/1.mp3') && paused.currentTime > 0.5, JSON.stringify(paused));
  await expectIcons(page, ALL_STOPPED, 'row 0 paused');

  // Resuming continues the same track where it was.
  await clickPlay(page, 0);
  await expectIcons(page, [['pause.png', 'stop.png'], ['play.png', 'stop.png']], 'row 0 resumed');
  const resumed = await waitForMedia(page, AUDIO, playingTrack('1.mp3'));
  assert.ok(resumed.currentTime >= paused.currentTime, JSON.stringify({ paused, resumed }));

  await clickPlay(page, 1);
  await expectIcons(page, [['play.png', 'stop.png'], ['pause.png', 'stop.png']], 'switched to row 1');
  await waitForMedia(page, AUDIO, playingTrack('2.mp3'));

  // A stop on the row that is not the active one stops the active one too.
  await clickStop(page, 0);
  await waitForMedia(page, AUDIO, (s) => s.paused && s.currentTime === 0);
  await expectIcons(page, ALL_STOPPED, 'stopped');

  // After a stop the active row's play icon plays its track again from the start.
  await clickPlay(page, 1);
  await expectIcons(page, [['play.png', 'stop.png'], ['pause.png', 'stop.png']], 'row 1 again');
  await waitForMedia(page, AUDIO, playingTrack('2.mp3'));
  assertNoScriptErrors(page);
});

test('a track that plays to its end resets every play icon', { skip }, async (t) => {
  const page = await open(t);
  await enterExplorer(page);

  await clickPlay(page, 1);
  await expectIcons(page, [['play.png', 'stop.png'], ['pause.png', 'stop.png']], 'row 1 playing');
  const playing = await waitForMedia(page, AUDIO, playingTrack('2.mp3'));
  assert.ok(playing.duration > 1, `duration ${playing.duration}`);

  await page.$eval(AUDIO, (a) => { a.currentTime = a.duration - 0.3; });
  await expectIcons(page, ALL_STOPPED, 'after the end of the track');
  // The stop after the end rewinds the player.
  await waitForMedia(page, AUDIO, (s) => s.paused && s.currentTime === 0);
  assertNoScriptErrors(page);
});

test('the selected explorer entry and the language buttons leave the table alone', { skip }, async (t) => {
  const page = await open(t);
  const id = await enterExplorer(page);
  await clickPlay(page, 0);
  await waitForMedia(page, AUDIO, playingTrack('1.mp3'));

  // Events are handled in order, so once the language has changed a rebuild by the menu click
  // would have shown too.
  await page.click('.mainmenu a[href$="menu_explorer"]');
  await page.click('.lang_button_pl');
  await waitForValue(page, () => page.title(), 'Tesmor – przeglądarka utworów', 'Polish title');
  assert.equal(await audioId(page), id, 'the explorer was rebuilt');
  assert.deepEqual(await columnTitles(page), COLUMNS);
  assert.deepEqual(await iconSources(page), [['pause.png', 'stop.png'], ['play.png', 'stop.png']]);
  await waitForMedia(page, AUDIO, playingTrack('1.mp3'));
});

test('leaving and re-entering the explorer starts from a new table', { skip }, async (t) => {
  const page = await open(t);
  const first = await enterExplorer(page);
  await clickPlay(page, 0);
  await waitForMedia(page, AUDIO, playingTrack('1.mp3'));
  await page.evaluate((sel) => { window.firstPlayer = document.querySelector(sel); }, AUDIO);

  await showHelp(page);
  const second = await enterExplorer(page, first);
  assert.notEqual(second, first);
  await expectIcons(page, ALL_STOPPED, 'icons of the rebuilt table');
  const audio = await mediaState(page, AUDIO);
  assert.equal(audio.paused, true, 'the new player plays');
  assert.ok(audio.src.endsWith('/Lintover.mp3'), audio.src);
  // The earlier player left the page and no longer sounds.
  assert.deepEqual(await page.evaluate(() => ({
    connected: window.firstPlayer.isConnected, paused: window.firstPlayer.paused,
  })), { connected: false, paused: true });
  assert.equal(await page.locator('audio').count(), 1);

  // The new table plays as the first did.
  await clickPlay(page, 1);
  await waitForMedia(page, AUDIO, playingTrack('2.mp3'));
  await expectIcons(page, [['play.png', 'stop.png'], ['pause.png', 'stop.png']], 'new table playing');
  assertNoScriptErrors(page);
});

test('back and forward through the explorer rebuild it each time', { skip }, async (t) => {
  const page = await open(t);
  const first = await enterExplorer(page);
  await clickPlay(page, 0);
  await waitForMedia(page, AUDIO, playingTrack('1.mp3'));
  await showHelp(page);

  await page.goBack();
  const second = await waitForNewTable(page, first);
  assert.equal(await page.evaluate(() => location.pathname), '/menu_explorer');
  await expectIcons(page, ALL_STOPPED, 'icons after back');
  assert.equal((await mediaState(page, AUDIO)).paused, true);

  await page.goForward();
  await page.getByText('help', { exact: true }).waitFor({ state: 'visible' });
  assert.equal(await page.evaluate(() => location.pathname), '/menu_help');

  await page.goBack();
  const third = await waitForNewTable(page, second);
  assert.notEqual(third, first);
  await expectIcons(page, ALL_STOPPED, 'icons after the second back');
  assertNoScriptErrors(page);
});

test('screenshot of the explorer with a playing row', { skip }, async (t) => {
  const page = await open(t);
  await page.setViewportSize({ width: 1600, height: 900 });
  await enterExplorer(page);
  await clickPlay(page, 0);
  await expectIcons(page, [['pause.png', 'stop.png'], ['play.png', 'stop.png']], 'row 0 playing');
  await waitForMedia(page, AUDIO, playingTrack('1.mp3'));
  // A still picture: the page's fade has ended and every image has arrived.
  await page.waitForFunction(() => document.getAnimations().every((a) => a.playState === 'finished') &&
    [...document.images].every((img) => img.complete && img.naturalWidth > 0));
  await page.mouse.move(0, 899);

  const file = process.env.BRIMZO_UPDATE_SCREENSHOT && sourceDir
    ? path.join(sourceDir, 'docs', 'screenshot.png') : null;
  if (file) await page.screenshot({ path: file });
  else await screenshot(page, 'explorer-playing');
});
