// Headless Chromium over its DevTools protocol, against pages served on 127.0.0.1: the
// shared part of the browser tests (run.mjs) and the first-frame benchmark (bench.mjs).
// Everything started here is stopped by stopAll, which also runs on exit and on a signal.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import CDP from 'chrome-remote-interface';

const started = [];   // child processes, each the leader of its own process group
const temporary = []; // directories to remove

export function stopAll() {
  while (started.length) {
    const child = started.pop();
    if (child.exitCode === null && child.signalCode === null) {
      try { process.kill(-child.pid, 'SIGKILL'); } catch { /* already gone */ }
    }
  }
  while (temporary.length) fs.rmSync(temporary.pop(), { recursive: true, force: true });
}
process.on('exit', stopAll);
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.on(signal, () => { stopAll(); process.exit(128 + os.constants.signals[signal]); });
}

export function sleep(ms) { return new Promise((resolve) => setTimeout(resolve, ms)); }

// Polls `probe` until it returns a value other than undefined, null or false.
export async function waitFor(what, timeoutMs, probe) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value !== undefined && value !== null && value !== false) return value;
    if (Date.now() > deadline) throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}`);
    await sleep(10);
  }
}

export function temporaryDirectory(prefix) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  temporary.push(dir);
  return dir;
}

// A child that could not be started at all reports it through `failure`.
function startProcess(command, args) {
  const child = spawn(command, args, { detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  child.failure = null;
  child.on('error', (e) => { child.failure = e; });
  started.push(child);
  return child;
}

// Debian's Python, the one the package lists install, before whatever else is on the path.
const python = fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';

// Python's static file server on an unused port of 127.0.0.1, or the server script given
// (scripts/web-server.py, which serves under the pages' policy); resolves to its base URL.
export async function startServer(directory, script = null) {
  const server = startProcess(python, script ? ['-u', script, directory, '0']
    : ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', directory]);
  let said = '';
  server.stdout.on('data', (chunk) => { said += chunk; });
  server.stderr.resume();
  const port = await waitFor('the file server', 10000, () => {
    if (server.failure) throw new Error(`the file server did not start: ${server.failure.message}`);
    if (server.exitCode !== null) throw new Error('the file server ended: ' + said);
    const match = /port (\d+)/.exec(said);
    return match && match[1];
  });
  return `http://127.0.0.1:${port}/`;
}

// Debian's Chromium, headless, with a fresh profile; resolves to a DevTools client of
// its one page.
export async function startBrowser() {
  const profile = temporaryDirectory('intersect-chromium-');
  const args = [
    '--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-quic', '--no-default-browser-check',
    `--user-data-dir=${profile}`, '--remote-debugging-address=127.0.0.1', '--remote-debugging-port=0',
    '--window-size=1024,768', 'about:blank',
  ];
  // The sandbox needs an unprivileged user: only root runs without it.
  if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
  const browser = startProcess(process.env.CHROMIUM || 'chromium', args);
  let said = '';
  browser.stdout.resume();
  browser.stderr.on('data', (chunk) => { said += chunk; });
  const portFile = path.join(profile, 'DevToolsActivePort');
  const port = await waitFor('Chromium\'s DevTools port', 20000, () => {
    if (browser.failure) throw new Error(`Chromium did not start: ${browser.failure.message}`);
    if (browser.exitCode !== null) throw new Error('Chromium ended: ' + said.slice(-2000));
    if (!fs.existsSync(portFile)) return null;
    const first = fs.readFileSync(portFile, 'utf8').split('\n')[0];
    return /^\d+$/.test(first) ? Number(first) : null;
  });
  const client = await CDP({ host: '127.0.0.1', port });
  await Promise.all([client.Page.enable(), client.Runtime.enable()]);
  return client;
}

// The value of a JavaScript expression in the page.
export async function evaluate(client, expression) {
  const result = await client.Runtime.evaluate({ expression, returnByValue: true, awaitPromise: true });
  if (result.exceptionDetails) {
    throw new Error(`page: ${expression}: ${result.exceptionDetails.exception?.description ?? result.exceptionDetails.text}`);
  }
  return result.result.value;
}

// The promise's value, or an error once timeoutMs have passed.
export function withTimeout(promise, timeoutMs, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out after ${timeoutMs} ms waiting for ${what}`)), timeoutMs);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

export async function navigate(client, url, timeoutMs = 10000) {
  const loaded = new Promise((resolve) => client.once('Page.loadEventFired', resolve));
  await client.Page.navigate({ url });
  await withTimeout(loaded, timeoutMs, `the page ${url}`);
}
