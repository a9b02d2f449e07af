// Headless Chromium (Debian's /usr/bin/chromium) driven by playwright-core.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

export const CHROMIUM = process.env.BRIMZO_CHROMIUM || '/usr/bin/chromium';

const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--disable-quic',
  '--autoplay-policy=no-user-gesture-required',
];

const consoleLogs = new WeakMap();

// Starts a browser with a fresh profile; close() removes the profile again.
export async function launchBrowser({ extraArgs = [], viewport = { width: 1280, height: 800 } } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'brimzo-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: [...CHROMIUM_ARGS, ...extraArgs],
    viewport,
  });
  return {
    context,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Opens a new tab at url and records what the page logs (see consoleMessages).
export async function openPage(browser, url, { waitUntil = 'load' } = {}) {
  const page = await browser.context.newPage();
  const logs = [];
  consoleLogs.set(page, logs);
  page.on('console', (m) => logs.push({ type: m.type(), text: m.text() }));
  page.on('pageerror', (e) => logs.push({ type: 'pageerror', text: String(e) }));
  if (url) await page.goto(url, { waitUntil });
  return page;
}

// [{type: 'log'|'warning'|'error'|'pageerror'|..., text}] since openPage.
export function consoleMessages(page) {
  return consoleLogs.get(page) || [];
}

export function waitForSelector(page, selector, options = {}) {
  return page.waitForSelector(selector, { timeout: 10000, ...options });
}

// The state of an audio/video element as the page sees it.
export function mediaState(page, selector = 'audio') {
  return page.$eval(selector, (el) => ({
    id: el.id,
    src: el.currentSrc || el.getAttribute('src') || '',
    paused: el.paused,
    ended: el.ended,
    readyState: el.readyState,
    currentTime: el.currentTime,
    duration: el.duration,
  }));
}

// Waits until the media element's state satisfies predicate(state).
export async function waitForMedia(page, selector, predicate, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const state = await mediaState(page, selector);
    if (predicate(state)) return state;
    if (Date.now() > deadline) {
      throw new Error(`media ${selector} did not reach the expected state: ${JSON.stringify(state)}`);
    }
    await page.waitForTimeout(50);
  }
}

// Saves a PNG under $BRIMZO_E2E_ARTIFACTS (default: a temp dir) and returns its path.
export async function screenshot(page, name) {
  const dir = process.env.BRIMZO_E2E_ARTIFACTS || path.join(os.tmpdir(), 'brimzo-e2e');
  fs.mkdirSync(dir, { recursive: true });
  const file = path.join(dir, name.endsWith('.png') ? name : name + '.png');
  await page.screenshot({ path: file, fullPage: true });
  return file;
}
