// A page whose session started below another internal path: its menu lives below that path,
// and the explorer works there too, with its icons and tracks found relative to the
// deployment path rather than to the deep URL.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mediaState } from './lib/browser.mjs';
import { skip, useApplication } from './lib/app.mjs';

const AUDIO = '.marginforanim audio';
const app = useApplication();

test('a session started at /menu_explorer builds and plays its explorer below it',
  { skip }, async (t) => {
    const page = await app.open(t, { path: 'menu_explorer' });
    assert.equal(await page.evaluate(() => location.pathname),
      '/menu_explorer/menu_genre_recognition');

    await page.click('.mainmenu a[data-wt-path="/menu_explorer/menu_explorer"]');
    await page.waitForFunction(() => location.pathname === '/menu_explorer/menu_explorer' &&
      document.querySelectorAll('.marginforanim .Wt-tv-row').length === 2);

    // Style sheets, icons and media resolve against the deployment path at any depth.
    await page.waitForFunction(() => [...document.querySelectorAll('.marginforanim img')]
      .every((img) => img.complete && img.naturalWidth > 0));
    assert.ok(await page.evaluate(() => [...document.styleSheets].every((s) => s.cssRules.length > 0)),
      'every style sheet loaded');

    await page.locator('.marginforanim .Wt-tv-row', { hasText: 'Artist 0' })
      .locator('.Wt-tv-c').nth(6).locator('img').nth(0).click();
    await page.waitForFunction((sel) => {
      const audio = document.querySelector(sel);
      return audio && audio.src.endsWith('/1.mp3') && !audio.paused && audio.currentTime > 0;
    }, AUDIO);
    const audio = await mediaState(page, AUDIO);
    assert.equal(new URL(audio.src).pathname, '/1.mp3');
  });
