// What a browser transfers for the first view of the application, and how long a click takes to
// show its update. Starts the server (cwd: the source tree, so the message bundle resolves),
// loads the page in headless Chromium with an empty cache, and sums what the DevTools protocol
// reports per resource: Network.loadingFinished encodedDataLength (bytes on the wire, headers
// included), the response's header bytes, and the decoded body size.
//
//   node bench/first_load.mjs <brimzo binary> [source dir=.] [clicks=200] [--json file]
//
// The click latency is taken inside the page: performance.now() before button.click() and in a
// MutationObserver callback on the button's class (the client applies a reply's operations in
// one task, so the callback runs once the whole update is in the DOM). The buttons alternate so
// that every click changes the page.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser, openPage } from '../tests/e2e/lib/browser.mjs';
import { startServer } from '../tests/e2e/lib/server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

function parseArgs(argv) {
  const positional = argv.filter((a, i) => !a.startsWith('--') && argv[i - 1] !== '--json');
  const jsonAt = argv.indexOf('--json');
  return {
    binary: positional[0],
    sourceDir: positional[1] || path.join(here, '..'),
    clicks: Number(positional[2] || 200),
    jsonFile: jsonAt >= 0 ? argv[jsonAt + 1] : '',
  };
}

// Records every request of the page through a CDP session, keyed by request id.
async function recordNetwork(context, page) {
  const cdp = await context.newCDPSession(page);
  const byId = new Map();
  const entry = (id) => byId.get(id) || byId.set(id, { id }).get(id);
  cdp.on('Network.requestWillBeSent', (e) => { entry(e.requestId).url = e.request.url; });
  cdp.on('Network.responseReceived', (e) => {
    const r = entry(e.requestId);
    const headers = Object.fromEntries(
      Object.entries(e.response.headers).map(([k, v]) => [k.toLowerCase(), v]));
    Object.assign(r, { status: e.response.status, type: e.type, mimeType: e.response.mimeType,
      encoding: headers['content-encoding'] || '', headerBytes: e.response.encodedDataLength });
  });
  cdp.on('Network.dataReceived', (e) => { entry(e.requestId).bodyBytes =
    (entry(e.requestId).bodyBytes || 0) + e.dataLength; });
  cdp.on('Network.loadingFinished', (e) => { entry(e.requestId).wireBytes = e.encodedDataLength; });
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  return byId;
}

function summarise(requests, origin) {
  const rows = [...requests.values()].filter((r) => r.url && r.wireBytes !== undefined)
    .map((r) => ({
      resource: r.url.startsWith(origin) ? r.url.slice(origin.length - 1) : r.url,
      type: r.type, status: r.status, encoding: r.encoding || '-',
      wire: r.wireBytes, headers: r.headerBytes || 0,
      bodyOnWire: r.wireBytes - (r.headerBytes || 0), body: r.bodyBytes || 0,
    }));
  const total = (k) => rows.reduce((s, r) => s + r[k], 0);
  return { rows, totals: { requests: rows.length, wire: total('wire'), headers: total('headers'),
    bodyOnWire: total('bodyOnWire'), body: total('body') } };
}

function printTransfer({ rows, totals }) {
  const pad = (v, n) => String(v).padStart(n);
  console.log('first load (headless Chromium, empty cache, Accept-Encoding: gzip, deflate, br, zstd)');
  console.log(`${'resource'.padEnd(52)} ${'type'.padEnd(10)} enc   ${pad('wire B', 8)} ` +
    `${pad('hdr B', 6)} ${pad('body B', 8)} ${pad('decoded B', 9)}`);
  for (const r of rows) {
    console.log(`${r.resource.padEnd(52)} ${String(r.type).padEnd(10)} ${r.encoding.padEnd(5)} ` +
      `${pad(r.wire, 8)} ${pad(r.headers, 6)} ${pad(r.bodyOnWire, 8)} ${pad(r.body, 9)}`);
  }
  console.log(`${`total (${totals.requests} requests)`.padEnd(69)} ${pad(totals.wire, 8)} ` +
    `${pad(totals.headers, 6)} ${pad(totals.bodyOnWire, 8)} ${pad(totals.body, 9)}`);
}

// Runs in the page: clicks the language buttons in turn and times each until its update is in,
// split by the update request's resource timing into: click to request start, request start to
// first response byte less the server's share, the server's share (request sent to first byte),
// the body's arrival, and the rest (body handed to the page, JSON parse, operations applied).
async function timeClicks(page, clicks) {
  return page.evaluate(async (n) => {
    const buttons = [document.querySelector('.lang_button_pl'), document.querySelector('.lang_button_en')];
    performance.setResourceTimingBufferSize(10);
    const samples = [];
    for (let i = 0; i < n; i++) {
      const button = buttons[i % 2];
      let done = 0;
      const updated = new Promise((resolve) => {
        const observer = new MutationObserver(() => {
          done = performance.now();
          observer.disconnect();
          resolve();
        });
        observer.observe(button, { attributes: true, attributeFilter: ['class'] });
      });
      // A person does not click within a frame of the last update: let the page paint and idle.
      await new Promise((resolve) => setTimeout(resolve, 30));
      performance.clearResourceTimings();
      const start = performance.now();
      button.click();
      await updated;
      const r = performance.getEntriesByType('resource').find((e) => e.name.includes('wtd='));
      samples.push(r ? { total: done - start, toRequest: r.startTime - start,
        browserNet: (r.responseStart - r.startTime) - (r.responseStart - r.requestStart),
        server: r.responseStart - r.requestStart, body: r.responseEnd - r.responseStart,
        apply: done - r.responseEnd }
        : { total: done - start });
    }
    return samples;
  }, clicks);
}

// The browser's own floor for the same round trip: a bare fetch of a keep-alive event (the
// server does next to nothing for it) from the page, idle for the same time before each one.
async function timeBareFetches(page, count) {
  return page.evaluate(async (n) => {
    const times = [];
    for (let i = 0; i < n; i++) {
      await new Promise((resolve) => setTimeout(resolve, 30));
      const start = performance.now();
      const response = await fetch('?wtd=' + window.WtBoot.sid, { method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ media: {}, events: [{ t: 'keepalive' }] }) });
      JSON.parse(await response.text());
      times.push(performance.now() - start);
    }
    return times.map((total) => ({ total }));
  }, count);
}

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}

const PART_NAMES = { total: 'click -> DOM updated', toRequest: '  click -> request start',
  browserNet: '  browser network stack', server: '  request sent -> first byte',
  body: '  first byte -> last byte', apply: '  last byte -> ops applied' };

function printTimes(title, samples, names) {
  const stats = {};
  for (const part of Object.keys(names)) {
    const sorted = samples.map((s) => s[part]).filter((v) => v !== undefined).sort((a, b) => a - b);
    if (sorted.length) stats[part] = { p50: percentile(sorted, 0.5), p95: percentile(sorted, 0.95),
      p99: percentile(sorted, 0.99), max: sorted[sorted.length - 1] };
  }
  const f = (v) => v.toFixed(2).padStart(6);
  console.log(`${title} (${samples.length} samples), ms:`);
  for (const [part, s] of Object.entries(stats)) {
    console.log(`  ${names[part].padEnd(30)} p50 ${f(s.p50)}  p95 ${f(s.p95)}  p99 ${f(s.p99)}  max ${f(s.max)}`);
  }
  return stats;
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  if (!args.binary) {
    console.error('usage: node bench/first_load.mjs <brimzo binary> [source dir] [clicks] [--json file]');
    process.exit(2);
  }
  const server = await startServer({ binary: path.resolve(args.binary), cwd: args.sourceDir,
    args: ['--docroot', 'docroot', '--accesslog', '-'] });
  const browser = await launchBrowser();
  try {
    const page = await openPage(browser, null);
    const requests = await recordNetwork(browser.context, page);
    await page.goto(server.url, { waitUntil: 'networkidle' });
    const transfer = summarise(requests, server.url);
    printTransfer(transfer);
    const clicks = printTimes('click to update in the DOM, language buttons alternating',
      await timeClicks(page, args.clicks), PART_NAMES);
    const bareFetch = printTimes('for comparison: bare fetch of a keep-alive event',
      await timeBareFetches(page, args.clicks), { total: 'fetch + reply parsed' });
    if (args.jsonFile) {
      fs.writeFileSync(args.jsonFile, JSON.stringify({ transfer, clicks, bareFetch }, null, 2));
    }
  } finally {
    await browser.close();
    await server.stop();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
