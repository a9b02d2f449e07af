// Starts a server binary (the application or a test server) on 127.0.0.1 with
// port 0 and learns the port from its "listening on 127.0.0.1:<port>" log line.
import { spawn } from 'node:child_process';
import fs from 'node:fs';

const LISTENING = /listening on 127\.0\.0\.1:(\d+)/;

export const serverBinary = process.env.BRIMZO_SERVER || '';
export const sourceDir = process.env.BRIMZO_SOURCE_DIR || '';

// Why the real server cannot be used here, or false when it can (for { skip }).
export function serverUnavailable(binary = serverBinary) {
  if (!binary) return 'BRIMZO_SERVER is not set';
  if (!fs.existsSync(binary)) return `${binary} does not exist`;
  return false;  // not '': node's test runner treats an empty skip reason as a skip
}

function hasOption(args, name) {
  return args.some((a) => a === name || a.startsWith(name + '='));
}

// options: {binary, args (extra command line), cwd, env (added to process.env),
//           timeoutMs}. Resolves with {url, port, process, log(), stop()}.
export function startServer({ binary = serverBinary, args = [], cwd = sourceDir || undefined,
  env = {}, timeoutMs = 15000 } = {}) {
  const fullArgs = [...args];
  if (!hasOption(fullArgs, '--http-address')) fullArgs.push('--http-address', '127.0.0.1');
  if (!hasOption(fullArgs, '--http-port')) fullArgs.push('--http-port', '0');
  const child = spawn(binary, fullArgs, { cwd, env: { ...process.env, ...env },
    stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));

  const server = {
    process: child,
    log: () => output,
    // SIGTERM, then SIGKILL if the server has not stopped after graceMs; resolves with {code, signal}.
    async stop(graceMs = 5000) {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill('SIGTERM');
        const timer = setTimeout(() => child.kill('SIGKILL'), graceMs);
        const result = await exited;
        clearTimeout(timer);
        return result;
      }
      return exited;
    },
  };

  return new Promise((resolve, reject) => {
    const fail = (why) => {
      clearTimeout(timer);
      child.kill('SIGKILL');
      reject(new Error(`${binary} ${fullArgs.join(' ')}: ${why}\n--- log ---\n${output}`));
    };
    const timer = setTimeout(() => fail(`no "listening on" line within ${timeoutMs} ms`), timeoutMs);
    const onData = (chunk) => {
      output += chunk;
      const m = LISTENING.exec(output);
      if (m && !server.port) {
        clearTimeout(timer);
        server.port = Number(m[1]);
        server.url = `http://127.0.0.1:${server.port}/`;
        resolve(server);
      }
    };
    child.stdout.setEncoding('utf8').on('data', onData);
    child.stderr.setEncoding('utf8').on('data', onData);
    child.on('error', (err) => fail(err.message));
    exited.then(({ code, signal }) => {
      if (!server.port) fail(`exited (code ${code}, signal ${signal}) before listening`);
    });
  });
}
