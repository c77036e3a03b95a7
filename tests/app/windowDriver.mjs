// Drives the desktop window (the app's own start-up and shell, through vesk-app-probe) from a
// Node test: the page runs windowActions.js, which takes one order at a time from a control
// server on the loopback, so a test can interleave the window with a browser user and the
// test relay. Every order is bounded: a step that fails says which one, with the window's
// last words.
import { spawn, spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { recordStatuses } from '../../web/e2e/testRelay.mjs';

const HERE = dirname(fileURLToPath(import.meta.url));
export const PROBE = process.env.VESK_APP_PROBE ?? resolve(HERE, '..', '..', 'build', 'vesk-app-probe');
/** The page's guard against reaching off this machine, for any script run in the window. */
export const PAGE_OFF_MACHINE = readFileSync(join(HERE, 'pageOffMachine.js'), 'utf8');
const PAGE_SCRIPT = PAGE_OFF_MACHINE + readFileSync(join(HERE, 'windowActions.js'), 'utf8');

// Windows still running when this process ends are ended with it (their process groups).
const running = new Set();
process.on('exit', () => {
  for (const pid of running) {
    try {
      process.kill(-pid, 'SIGKILL');
    } catch {
      /* already gone */
    }
  }
});

/**
 * Hosts off this machine that the page tried to reach (pageOffMachine.js refuses them), other
 * than the default relay, which a new user's session tries before Settings names another.
 */
const DEFAULT_RELAY_HOST = new URL(JSON.parse(readFileSync(join(HERE, '..', '..', 'web', 'src', 'services', 'origins.json'), 'utf8')).relayDefault).host;
export const strayHosts = (offMachine) => [...new Set(offMachine.map((u) => new URL(u).host))].filter((h) => h !== DEFAULT_RELAY_HOST);

/** How long the page waits for one condition; an order's answer may take a little longer. */
export const WAIT_MS = 90_000;

/** A fresh, empty HOME for one user of the window; `remove` takes it away. */
export async function makeHome(name) {
  const path = await mkdtemp(join(tmpdir(), `vesk-app-${name}-`));
  return { path, remove: () => rm(path, { recursive: true, force: true }) };
}

// What a windowed process needs from the test's session (display, session bus), and its HOME.
export function windowEnv(home) {
  const env = { HOME: home, PATH: '/usr/bin:/bin', NO_AT_BRIDGE: '1' };
  for (const k of ['DISPLAY', 'XAUTHORITY', 'DBUS_SESSION_BUS_ADDRESS']) if (process.env[k]) env[k] = process.env[k];
  return env;
}

/**
 * Starts the window on `home` with the order loop in its page. `call(action, args)` answers
 * the action's value or rejects with what went wrong; `quit()` closes the window as a person
 * does and waits for the process to end; `kill()` ends it (and its web processes) at once;
 * `pid` is the window's process, for a benchmark timing it and its web processes.
 */
export async function openWindow(home, { name = 'window', limitSeconds = 1500 } = {}) {
  const orders = [];
  const answers = new Map();
  let waiting = null; // the page's held /next request
  let nextId = 1;
  let exited = null;
  const hand = (res, order) => {
    res.writeHead(200, { 'content-type': 'application/json', 'access-control-allow-origin': '*' });
    res.end(JSON.stringify(order));
  };
  const server = createServer((req, res) => {
    if (req.url === '/next') {
      if (orders.length > 0) return hand(res, orders.shift());
      if (waiting) {
        clearTimeout(waiting.timer);
        hand(waiting.res, { action: 'idle' });
      }
      const held = { res, timer: setTimeout(() => waiting === held && ((waiting = null), hand(res, { action: 'idle' })), 15_000) };
      waiting = held;
      return undefined;
    }
    if (req.url === '/done' && req.method === 'POST') {
      let body = '';
      req.on('data', (d) => (body += d));
      req.on('end', () => {
        res.writeHead(204, { 'access-control-allow-origin': '*' }).end();
        const answer = JSON.parse(body);
        answers.get(answer.id)?.(answer);
      });
      return undefined;
    }
    res.writeHead(404, { 'access-control-allow-origin': '*' }).end();
    return undefined;
  });
  // The page asks again at once after each answer; a kept connection outlives that pause.
  server.keepAliveTimeout = 30_000;
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const control = `http://127.0.0.1:${server.address().port}`;
  const give = (order) => {
    if (waiting) {
      clearTimeout(waiting.timer);
      const { res } = waiting;
      waiting = null;
      hand(res, order);
    } else orders.push(order);
  };

  const script = `(${recordStatuses})();\n` + PAGE_SCRIPT.replace('__CONTROL__', JSON.stringify(control)).replace('__WAIT_MS__', String(WAIT_MS));
  // Its own process group, so that the web processes it starts end with it.
  const child = spawn(PROBE, [String(limitSeconds)], { env: windowEnv(home), stdio: ['pipe', 'pipe', 'pipe'], detached: true });
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (d) => (stdout += d));
  child.stderr.on('data', (d) => (stderr = (stderr + d).slice(-8000)));
  running.add(child.pid);
  const ended = new Promise((done) => {
    const end = (how) => {
      if (exited) return;
      running.delete(child.pid);
      exited = how;
      done(how);
    };
    child.on('exit', (code, signal) => end({ code, signal }));
    child.on('error', (e) => {
      stderr += `\ncould not start ${PROBE}: ${e.message}`;
      end({ error: e.message });
    });
  });
  child.stdin.on('error', () => {});
  child.stdin.end(script);
  // The probe's own line (why the page's script ended) and the end of its error output.
  const lastWords = () => [stdout.trim().split('\n').pop() ?? '', ...stderr.trim().split('\n').slice(-12)].join('\n');

  const call = (action, args = {}, { timeoutMs = WAIT_MS + 30_000 } = {}) =>
    new Promise((resolvePromise, reject) => {
      if (exited) return reject(new Error(`${name}: "${action}" asked after the window ended (${JSON.stringify(exited)}):\n${lastWords()}`));
      const id = nextId++;
      const finish = (fn, value) => {
        clearTimeout(timer);
        answers.delete(id);
        fn(value);
      };
      const timer = setTimeout(() => finish(reject, new Error(`${name}: "${action}" got no answer within ${timeoutMs / 1000} s\n${lastWords()}`)), timeoutMs);
      answers.set(id, (answer) =>
        answer.error !== undefined ? finish(reject, new Error(`${name}: ${action} failed: ${answer.error}`)) : finish(resolvePromise, answer.value),
      );
      ended.then((how) => answers.has(id) && finish(reject, new Error(`${name} ended (${JSON.stringify(how)}) during "${action}":\n${lastWords()}`)));
      give({ id, action, args });
    });

  const kill = async () => {
    if (!exited) {
      try {
        process.kill(-child.pid, 'SIGKILL');
      } catch {
        /* already gone */
      }
      await ended;
    }
    if (waiting) clearTimeout(waiting.timer);
    server.closeAllConnections?.();
    await new Promise((ok) => server.close(() => ok()));
  };

  const quit = async () => {
    give({ action: 'quit' });
    const bound = setTimeout(() => !exited && process.kill(-child.pid, 'SIGKILL'), 60_000);
    const how = await ended;
    clearTimeout(bound);
    await kill();
    const last = stdout.trim().split('\n').pop() ?? '';
    if (how.code !== 0) throw new Error(`${name} did not close cleanly (${JSON.stringify(how)}): ${last}\n${lastWords()}`);
    return JSON.parse(last).result;
  };

  return { call, quit, kill, stderr: () => stderr, pid: child.pid };
}

export const RESIZE_WINDOW = process.env.VESK_RESIZE_WINDOW ?? resolve(HERE, '..', '..', 'build', 'vesk-resize-window');

/**
 * Gives the window of `win` (titled "VESK") a new size, as a person dragging its corner does.
 * Only that process's window: the tests running beside it share the display.
 */
export function resizeWindow(win, width, height) {
  const run = spawnSync(RESIZE_WINDOW, ['VESK', String(win.pid), String(width), String(height)], { env: process.env, timeout: 30_000, encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`could not resize the window to ${width} × ${height}: ${run.error?.message ?? run.stderr}`);
}

/**
 * A picture of the whole virtual display when VESK_WINDOW_SHOTS names a folder (it is kept
 * out of the repository); nothing otherwise. The web view paints a little after its page
 * changed: the page draws a few frames first (with `win`), and the picture is taken again until
 * two in a row agree.
 */
export async function screenshot(name, win) {
  const folder = process.env.VESK_WINDOW_SHOTS;
  if (!folder || !process.env.DISPLAY) return;
  await win?.call('paint');
  await mkdir(folder, { recursive: true });
  const file = join(folder, `${name}.png`);
  const take = () => {
    spawnSync('/usr/bin/scrot', ['-o', file], { env: process.env, timeout: 30_000 });
    return readFileSync(file, { flag: 'r' });
  };
  let last = take();
  for (let i = 0; i < 20; i += 1) {
    const now = take();
    if (now.equals(last)) return;
    last = now;
  }
}
