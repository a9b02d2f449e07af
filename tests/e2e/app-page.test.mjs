// The real application in the browser: the page a visitor sees, the language buttons, and the
// menu with the browser's history.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { consoleMessages } from './lib/browser.mjs';
import { skip, useApplication, waitForValue } from './lib/app.mjs';

const ENGLISH = {
  title: 'Tesmor track browser',
  labels: ['Explorer', 'Genre recognition', 'Help'],
};
const POLISH = {
  title: 'Tesmor – przeglądarka utworów',
  labels: ['Eksplorator', 'Rozpoznawanie gatunku', 'Pomoc'],
};

const app = useApplication();
const open = (t, options) => app.open(t, options);

const menuLabels = (page) => page.$$eval('.mainmenu > li > a', (as) => as.map((a) => a.textContent));
const selectedLabel = (page) =>
  page.$$eval('.mainmenu > li.active > a', (as) => as.map((a) => a.textContent));
const pathname = (page) => page.evaluate(() => location.pathname);
// The texts of the content pages the visitor can see.
const shownPages = (page) => page.$$eval('.contents > div', (pages) =>
  pages.filter((p) => p.checkVisibility()).map((p) => p.textContent.trim()));
const buttonClasses = (page) => page.evaluate(() => ({
  en: document.querySelector('.lang_button_en').getAttribute('class'),
  pl: document.querySelector('.lang_button_pl').getAttribute('class'),
}));

async function expectLanguage(page, texts) {
  await waitForValue(page, () => page.title(), texts.title, 'window title');
  assert.deepEqual(await menuLabels(page), texts.labels);
}

function assertNoScriptErrors(page) {
  const errors = consoleMessages(page).filter((m) => m.type === 'pageerror');
  assert.deepEqual(errors, [], 'the page raised script errors');
}

test('the first page shows header, menu, genre recognition and footer', { skip }, async (t) => {
  const page = await open(t);
  await expectLanguage(page, ENGLISH);
  assert.equal(await pathname(page), '/menu_genre_recognition');

  const header = await page.$eval('.header .headerGlow', (h) => {
    const logo = h.querySelector('a > img');
    return {
      parts: [...h.children].map((c) => [c.localName, ...c.classList].join('.')),
      logoAlt: logo.alt,
      logoLoaded: logo.complete && logo.naturalWidth > 0,
      buttonTexts: [...h.querySelectorAll('button')].map((b) => b.textContent),
    };
  });
  assert.deepEqual(header.parts, ['a', 'button.lang_button.lang_button_en.Wt-btn.active',
    'button.lang_button.lang_button_pl.Wt-btn']);
  assert.equal(header.logoAlt, 'TESMOR');
  assert.ok(header.logoLoaded, 'the logo image did not load');
  assert.deepEqual(header.buttonTexts, ['', '']);

  assert.deepEqual(await selectedLabel(page), ['Genre recognition']);
  await waitForValue(page, () => shownPages(page), ['genre recognition'], 'pages shown');
  assert.equal(await page.getByText('help', { exact: true }).count(), 0, 'help is placed early');

  const footer = await page.$eval('.footer', (f) => ({
    empty: f.childNodes.length === 0,
    afterMainContainer: f.previousElementSibling?.classList.contains('main-container') ?? false,
  }));
  assert.deepEqual(footer, { empty: true, afterMainContainer: true });
  assertNoScriptErrors(page);
});

test('a browser that prefers Polish gets the Polish page', { skip }, async (t) => {
  const page = await open(t, { acceptLanguage: 'pl-PL,pl;q=0.9' });
  await expectLanguage(page, POLISH);
  const classes = await page.evaluate(() => ({
    en: [...document.querySelector('.lang_button_en').classList],
    pl: [...document.querySelector('.lang_button_pl').classList],
  }));
  assert.deepEqual(classes, {
    en: ['lang_button', 'lang_button_en', 'Wt-btn'],
    pl: ['lang_button', 'lang_button_pl', 'Wt-btn', 'active'],
  });
  // Only the bundle's texts follow the language.
  await waitForValue(page, () => shownPages(page), ['genre recognition'], 'pages shown');
  assert.equal(await page.$eval('.header img', (i) => i.alt), 'TESMOR');
  assert.equal(await pathname(page), '/menu_genre_recognition');
});

test('the language buttons switch the texts and mark the chosen language', { skip }, async (t) => {
  const page = await open(t);
  await expectLanguage(page, ENGLISH);

  // The second Polish click must change nothing.
  for (let i = 0; i < 2; ++i) {
    await page.click('.lang_button_pl');
    await expectLanguage(page, POLISH);
    await waitForValue(page, () => buttonClasses(page), {
      en: 'lang_button lang_button_en Wt-btn',
      pl: 'lang_button lang_button_pl Wt-btn active',
    }, 'button classes after the Polish click');
  }
  assert.equal(await pathname(page), '/menu_genre_recognition');
  assert.deepEqual(await selectedLabel(page), ['Rozpoznawanie gatunku']);
  assert.deepEqual(await shownPages(page), ['genre recognition']);

  // The language outlives navigation within the session.
  await page.click('.mainmenu a[href$="menu_help"]');
  await waitForValue(page, () => shownPages(page), ['help'], 'pages shown after Pomoc');
  assert.deepEqual(await menuLabels(page), POLISH.labels);

  await page.click('.lang_button_en');
  await expectLanguage(page, ENGLISH);
  await waitForValue(page, () => buttonClasses(page), {
    en: 'lang_button lang_button_en Wt-btn active',
    pl: 'lang_button lang_button_pl Wt-btn',
  }, 'button classes after the English click');
  assert.equal(await pathname(page), '/menu_help');
  assert.deepEqual(await shownPages(page), ['help']);
  assertNoScriptErrors(page);
});

test('menu entries and the back and forward buttons move between pages', { skip }, async (t) => {
  const page = await open(t);
  await waitForValue(page, () => shownPages(page), ['genre recognition'], 'pages shown at load');
  // Survives only if history navigation never reloads the document.
  await page.evaluate(() => { window.journeyMarker = 'same document'; });

  await page.click('.mainmenu a[href$="menu_help"]');
  await waitForValue(page, () => shownPages(page), ['help'], 'pages shown after Help');
  assert.equal(await pathname(page), '/menu_help');
  assert.deepEqual(await selectedLabel(page), ['Help']);

  await page.goBack();
  await waitForValue(page, () => shownPages(page), ['genre recognition'], 'pages shown after back');
  assert.equal(await pathname(page), '/menu_genre_recognition');
  assert.deepEqual(await selectedLabel(page), ['Genre recognition']);

  await page.goForward();
  await waitForValue(page, () => shownPages(page), ['help'], 'pages shown after forward');
  assert.equal(await pathname(page), '/menu_help');
  assert.deepEqual(await selectedLabel(page), ['Help']);

  assert.equal(await page.evaluate(() => window.journeyMarker), 'same document');
  assertNoScriptErrors(page);
});
