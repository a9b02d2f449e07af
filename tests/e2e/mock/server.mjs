// A stand-in for the C++ server that speaks the browser protocol, so the client
// (toolkit/resources/wt.js) can be tested on its own. Each test builds the page
// by hand and scripts the replies to the client's posts.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { EventEmitter } from 'node:events';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const sourceDir = process.env.BRIMZO_SOURCE_DIR || path.resolve(here, '../../..');
const clientScript = path.join(sourceDir, 'toolkit/resources/wt.js');

function withSlash(p) {
  return p.endsWith('/') ? p : p + '/';
}

function renderPage({ sid, deployPath, title, body, keepAlive, indicatorDelay }) {
  const boot = JSON.stringify({ sid, deployPath, keepAlive, indicatorDelay });
  return '<!DOCTYPE html><html><head><meta charset="utf-8">' +
    `<base href="${withSlash(deployPath)}"><title>${title}</title>` +
    `<script>window.WtBoot=${boot}</script>` +
    '<script src="resources/wt.js" defer></script></head>' +
    `<body>${body}</body></html>`;
}

// Serves a buffer, honouring a single "bytes=a-b" range so media can seek.
function sendFile(req, res, { type, body }) {
  const range = /^bytes=(\d*)-(\d*)$/.exec(req.headers.range || '');
  const headers = { 'Content-Type': type, 'Accept-Ranges': 'bytes' };
  if (!range) {
    res.writeHead(200, { ...headers, 'Content-Length': body.length });
    res.end(body);
    return;
  }
  const start = range[1] ? Number(range[1]) : Math.max(0, body.length - Number(range[2]));
  const end = range[1] && range[2] ? Math.min(Number(range[2]), body.length - 1) : body.length - 1;
  if (start >= body.length || start > end) {
    res.writeHead(416, { 'Content-Range': `bytes */${body.length}` });
    res.end();
    return;
  }
  res.writeHead(206, { ...headers, 'Content-Length': end - start + 1,
    'Content-Range': `bytes ${start}-${end}/${body.length}` });
  res.end(body.subarray(start, end + 1));
}

function sendJson(res, status, value) {
  res.writeHead(status, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
  res.end(JSON.stringify(value));
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    req.on('error', reject);
  });
}

class MockServer extends EventEmitter {
  constructor(options) {
    super();
    this.options = { deployPath: '/', title: 'mock', body: '', keepAlive: 300000,
      indicatorDelay: 500, files: {}, ...options };
    this.pageLoads = [];   // {sid, path}
    this.requests = [];    // {sid, contentType, media, events}
    this.announcements = [];  // sids whose page said it booted (kept apart from requests)
    this.sessions = new Set();
    this.heardFrom = new Set();
    this.nextSession = 1;
    // Scripted reply: (request) => ops array, or {status, json}; may return a promise.
    this.onEvents = () => [];
    this.server = http.createServer((req, res) => {
      this.route(req, res).catch((err) => {
        res.writeHead(500);
        res.end(String(err && err.stack));
      });
    });
  }

  async listen() {
    await new Promise((resolve) => this.server.listen(0, '127.0.0.1', resolve));
    const { port } = this.server.address();
    this.origin = `http://127.0.0.1:${port}`;
    this.url = this.origin + this.options.deployPath;
    return this;
  }

  // Forgets every session, as a restarted or expired server would.
  expireSessions() {
    this.sessions.clear();
  }

  // Resolves with the first recorded post (past or future) matching the predicate.
  waitForRequest(predicate, timeoutMs = 5000) {
    const found = this.requests.find(predicate);
    if (found) return Promise.resolve(found);
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.off('request', check);
        reject(new Error('no matching request within ' + timeoutMs + ' ms; got ' +
          JSON.stringify(this.requests)));
      }, timeoutMs);
      const check = (r) => {
        if (!predicate(r)) return;
        clearTimeout(timer);
        this.off('request', check);
        resolve(r);
      };
      this.on('request', check);
    });
  }

  // Resolves once the page of session sid has announced itself.
  waitForAnnouncement(sid, timeoutMs = 5000) {
    if (this.announcements.includes(sid)) return Promise.resolve();
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.off('announce', check);
        reject(new Error(`session ${sid} was not announced within ${timeoutMs} ms`));
      }, timeoutMs);
      const check = (announced) => {
        if (announced !== sid) return;
        clearTimeout(timer);
        this.off('announce', check);
        resolve();
      };
      this.on('announce', check);
    });
  }

  waitForEvent(match, timeoutMs) {
    return this.waitForRequest((r) => r.events.some((e) => matches(e, match)), timeoutMs);
  }

  events() {
    return this.requests.flatMap((r) => r.events);
  }

  close() {
    this.server.closeAllConnections();
    return new Promise((resolve) => this.server.close(resolve));
  }

  async route(req, res) {
    const url = new URL(req.url, 'http://x');
    const { deployPath } = this.options;
    if (req.method === 'POST' && url.pathname === deployPath && url.searchParams.has('wtd')) {
      return this.handlePost(req, res, url.searchParams.get('wtd'));
    }
    if (req.method !== 'GET') return sendJson(res, 405, { error: 'method' });
    const relative = url.pathname.startsWith(withSlash(deployPath))
      ? url.pathname.substring(withSlash(deployPath).length) : null;
    if (relative === 'resources/wt.js') {
      return sendFile(req, res, { type: 'text/javascript', body: fs.readFileSync(clientScript) });
    }
    if (relative !== null && this.options.files[relative]) {
      return sendFile(req, res, this.options.files[relative]);
    }
    const underDeployPath = relative !== null || url.pathname === deployPath;
    if (underDeployPath && (req.headers.accept || '').includes('text/html')) {
      return this.servePage(res, url.pathname);
    }
    res.writeHead(404);
    res.end();
  }

  servePage(res, pathname) {
    const sid = 's' + this.nextSession++;
    this.sessions.add(sid);
    this.pageLoads.push({ sid, path: pathname });
    const body = typeof this.options.body === 'function' ? this.options.body(sid) : this.options.body;
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
    res.end(renderPage({ ...this.options, sid, body }));
  }

  // A session's first post, a lone keep-alive: the client says it booted.
  isAnnouncement(sid, events) {
    const first = !this.heardFrom.has(sid);
    this.heardFrom.add(sid);
    return first && events.length === 1 && events[0].t === 'keepalive';
  }

  async handlePost(req, res, sid) {
    const text = await readBody(req);
    if (!this.sessions.has(sid)) return sendJson(res, 404, { error: 'no-session' });
    const parsed = JSON.parse(text);
    if (this.isAnnouncement(sid, parsed.events)) {
      this.announcements.push(sid);
      this.emit('announce', sid);
      return sendJson(res, 200, { ops: [] });
    }
    const request = { sid, contentType: req.headers['content-type'] || '',
      media: parsed.media, events: parsed.events };
    this.requests.push(request);
    this.emit('request', request);
    const reply = (await this.onEvents(request)) || [];
    if (Array.isArray(reply)) return sendJson(res, 200, { ops: reply });
    return sendJson(res, reply.status || 200, reply.json);
  }
}

export function matches(event, match) {
  return Object.entries(match).every(([k, v]) => event[k] === v);
}

// options: {deployPath, title, body (html string or sid => html), keepAlive,
//           indicatorDelay, files: {"name.wav": {type, body: Buffer}}}
export function startMock(options = {}) {
  return new MockServer(options).listen();
}

// A mono 16-bit PCM WAV tone, for media tests that must not depend on codecs.
export function makeWav(seconds, { rate = 8000, hz = 440 } = {}) {
  const samples = Math.round(seconds * rate);
  const buf = Buffer.alloc(44 + samples * 2);
  buf.write('RIFF', 0);
  buf.writeUInt32LE(36 + samples * 2, 4);
  buf.write('WAVEfmt ', 8);
  buf.writeUInt32LE(16, 16);
  buf.writeUInt16LE(1, 20);
  buf.writeUInt16LE(1, 22);
  buf.writeUInt32LE(rate, 24);
  buf.writeUInt32LE(rate * 2, 28);
  buf.writeUInt16LE(2, 32);
  buf.writeUInt16LE(16, 34);
  buf.write('data', 36);
  buf.writeUInt32LE(samples * 2, 40);
  for (let i = 0; i < samples; ++i) {
    buf.writeInt16LE(Math.round(8000 * Math.sin((2 * Math.PI * hz * i) / rate)), 44 + i * 2);
  }
  return buf;
}
