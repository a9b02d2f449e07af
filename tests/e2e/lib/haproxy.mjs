// HAProxy in front of several servers: a config with cookie affinity and health checks, run in
// the foreground, and its view of each server's state read from its stats socket.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

export const haproxyBinary = process.env.BRIMZO_HAPROXY || '/usr/sbin/haproxy';

// Why HAProxy cannot be used here, or false when it can (for { skip }).
export function haproxyUnavailable(binary = haproxyBinary) {
  if (!fs.existsSync(binary)) return `${binary} does not exist (apt-get install -y haproxy)`;
  return false;
}

// A port nobody listened on a moment ago; HAProxy cannot report a port it chose itself.
export function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// The README's configuration with the ports filled in, checks every checkMs so that a stopped
// server is marked down quickly, and a stats socket for waitForServers.
export function haproxyConfig({ frontendPort, servers, statsSocket, checkPath = '/', checkMs = 200 }) {
  return `global
    stats socket ${statsSocket} mode 600 level user

defaults
    mode http
    timeout connect 1s
    timeout client 30s
    timeout server 30s
    timeout http-request 10s
    timeout check 1s

frontend www
    bind 127.0.0.1:${frontendPort}
    default_backend brimzo

backend brimzo
    balance roundrobin
    cookie SRV insert indirect nocache
    option redispatch
    retries 3
    option httpchk HEAD ${checkPath}
    http-check expect status 200
    default-server check inter ${checkMs}ms fall 1 rise 1
${servers.map((s) => `    server ${s.name} 127.0.0.1:${s.port} cookie ${s.name}`).join('\n')}
`;
}

// Sends one command to the stats socket and resolves with the whole answer.
function statsCommand(socketPath, command) {
  return new Promise((resolve, reject) => {
    let answer = '';
    const socket = net.createConnection({ path: socketPath }, () => socket.end(command + '\n'));
    socket.setEncoding('utf8');
    socket.on('data', (chunk) => { answer += chunk; });
    socket.on('end', () => resolve(answer));
    socket.on('error', reject);
  });
}

// {name: {status: 'UP'|'DOWN'|..., check: 'L7OK'|'L7STS'|...}} for the backend's servers.
async function serverStates(socketPath) {
  const [header, ...rows] = (await statsCommand(socketPath, 'show stat')).trim().split('\n');
  const fields = header.replace(/^# /, '').split(',');
  const column = (name) => fields.indexOf(name);
  const states = {};
  for (const row of rows) {
    const cells = row.split(',');
    if (cells[column('pxname')] !== 'brimzo' || /^(FRONTEND|BACKEND)$/.test(cells[column('svname')])) continue;
    states[cells[column('svname')]] = {
      status: cells[column('status')],
      // "* L7OK" while the next check is running.
      check: cells[column('check_status')].replace(/^\* /, ''),
    };
  }
  return states;
}

// options: {servers: [{name, port}], checkPath, checkMs, timeoutMs}. Writes the config into a
// temporary directory, runs `haproxy -db` and resolves, once every server has passed its health
// check, with {url, log(), stop()}; stop() also removes the directory.
export async function startHaproxy({ binary = haproxyBinary, servers, checkPath, checkMs,
  timeoutMs = 10000 }) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'brimzo-haproxy-'));
  const statsSocket = path.join(dir, 'stats.sock');
  const frontendPort = await freePort();
  const configFile = path.join(dir, 'haproxy.cfg');
  fs.writeFileSync(configFile, haproxyConfig({ frontendPort, servers, statsSocket, checkPath, checkMs }));

  const child = spawn(binary, ['-db', '-f', configFile], { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.setEncoding('utf8').on('data', (chunk) => { output += chunk; });
  child.stderr.setEncoding('utf8').on('data', (chunk) => { output += chunk; });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  let spawnError = null;
  child.on('error', (err) => { spawnError = err; });
  // Should the test process die before stop(), the load balancer must not outlive it.
  const killOnExit = () => child.kill('SIGKILL');
  process.on('exit', killOnExit);

  const proxy = {
    url: `http://127.0.0.1:${frontendPort}/`,
    log: () => output,
    async stop(graceMs = 5000) {
      process.off('exit', killOnExit);
      if (child.exitCode === null && child.signalCode === null && !spawnError) {
        child.kill('SIGTERM');
        const timer = setTimeout(() => child.kill('SIGKILL'), graceMs);
        await exited;
        clearTimeout(timer);
      }
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };

  try {
    await waitForServers(proxy, () => spawnError || (child.exitCode !== null ? 'exited' : null),
      statsSocket, servers, timeoutMs);
  } catch (err) {
    await proxy.stop();
    throw err;
  }
  return proxy;
}

async function waitForServers(proxy, failure, statsSocket, servers, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  let states = {};
  for (;;) {
    const why = failure();
    if (why) throw new Error(`haproxy did not start (${why})\n--- log ---\n${proxy.log()}`);
    states = await serverStates(statsSocket).catch(() => ({}));
    if (servers.every((s) => states[s.name]?.status === 'UP' && states[s.name]?.check === 'L7OK')) return;
    if (Date.now() > deadline) {
      throw new Error(`not every server passed haproxy's check within ${timeoutMs} ms: ` +
        `${JSON.stringify(states)}\n--- log ---\n${proxy.log()}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}
