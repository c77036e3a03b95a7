// Drives the built front end in Debian's Chromium against a loopback static server,
// with a fake of the desktop shell's page API. Later end-to-end tests reuse this file.
import { createHash, randomUUID } from 'node:crypto';
import { createServer } from 'node:http';
import { readFile, stat, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { installFakeWallet } from '../../tools/fake-chain/src/wallet.js';
import { windowPolicy } from './windowPolicy.mjs';

export const DIST_DIR = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..', 'dist');
export const CHROMIUM_PATH = process.env.VESK_CHROMIUM ?? '/usr/bin/chromium';

const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--disable-default-apps',
  '--disable-extensions',
];

// Calls: fake camera and microphone, no permission prompt, and host candidates on the loopback
// interface (the test relay forwards only those, so no media leaves 127.0.0.1).
const MEDIA_ARGS = ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream', '--allow-loopback-in-peer-connection'];
// With the media, the page's other grants: the clipboard and notifications.
const PAGE_PERMISSIONS = ['clipboard-read', 'clipboard-write', 'notifications'];

const MIME = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.woff': 'font/woff',
  '.woff2': 'font/woff2',
  '.txt': 'text/plain; charset=utf-8',
};

/**
 * Serves `root` on 127.0.0.1 at a random port; unknown paths fall back to index.html. Every
 * answer carries the desktop window's Content-Security-Policy (e2e/windowPolicy.mjs), with the
 * further sources of `policyExtra` ({ directive: [sources] }) that a test declares.
 */
export async function serveDist(root = DIST_DIR, policyExtra = {}) {
  await stat(join(root, 'index.html')).catch(() => {
    throw new Error(`No build at ${root}: run "npm run build" first`);
  });
  const policy = windowPolicy(root, policyExtra);
  const server = createServer(async (req, res) => {
    try {
      const url = new URL(req.url ?? '/', 'http://127.0.0.1');
      const rel = normalize(decodeURIComponent(url.pathname)).replace(/^([/\\])+/, '');
      let file = resolve(root, rel || 'index.html');
      if (file !== root && !file.startsWith(root + sep)) {
        res.writeHead(403).end();
        return;
      }
      const info = await stat(file).catch(() => null);
      if (!info || info.isDirectory()) file = join(root, 'index.html');
      const body = await readFile(file);
      res.writeHead(200, { 'content-type': MIME[extname(file)] ?? 'application/octet-stream', 'content-security-policy': policy });
      res.end(body);
    } catch {
      res.writeHead(500).end();
    }
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    policy,
    close: () => new Promise((ok) => server.close(() => ok())),
  };
}

/**
 * The fake page API, run in the page before any of its scripts. `table` maps a command
 * name to `{ value }` (resolve) or `{ error: "text" }` (reject with that plain text).
 * Calls are recorded in `window.__veskFake.calls`; `window.__veskFake.emit(event, payload)`
 * delivers an event to the page's listeners.
 */
function installFakeShell({ table, inDesktop }) {
  const listeners = new Map();
  let nextId = 1;
  const fake = {
    calls: [],
    table,
    emit(event, payload) {
      for (const [, l] of listeners) if (l.event === event) l.handler({ event, payload });
    },
    listenerCount(event) {
      let n = 0;
      for (const [, l] of listeners) if (l.event === event) n += 1;
      return n;
    },
  };
  window.__veskFake = fake;
  window.__VESK_SHELL__ = {
    inDesktop,
    invoke(cmd, args) {
      fake.calls.push({ cmd, args: args ?? null });
      const row = Object.prototype.hasOwnProperty.call(fake.table, cmd) ? fake.table[cmd] : undefined;
      if (!row) return Promise.reject(`Command ${cmd} not found`);
      if ('error' in row) return Promise.reject(String(row.error));
      return Promise.resolve(structuredClone(row.value));
    },
    listen(event, handler) {
      const id = nextId++;
      listeners.set(id, { event, handler });
      return Promise.resolve(() => listeners.delete(id));
    },
    unlisten(_event, id) {
      listeners.delete(id);
      return Promise.resolve();
    },
  };
}

/** The front end's salted digest of `SEEDED_PIN` (what a plain browser's login checks). */
function seededPinHash() {
  const salt = randomUUID();
  return `${salt}:${createHash('sha256').update(`${salt}:${SEEDED_PIN}`).digest('hex')}`;
}

/**
 * localStorage entries for a signed-in user with a few chats; `openApp` unlocks with `SEEDED_PIN`.
 * `unread` spreads that many unread messages over the chats.
 */
export function authenticatedStorage({ userName = 'Ada', unread = 3, chats } = {}) {
  const list = chats ?? [
    { id: 'chat-1', name: 'General', chatType: 'group', pinned: true, unreadCount: unread, lastTimestamp: 1, lastMessage: 'hi' },
    { id: 'chat-2', name: 'Research bot', chatType: 'ai', pinned: false, unreadCount: 0, lastTimestamp: 2, lastMessage: 'ok' },
  ];
  return {
    'vesk-auth': JSON.stringify({ state: { flowState: 'authenticated', userName, pinHash: seededPinHash() }, version: 0 }),
    'vesk-chats': JSON.stringify({ state: { chats: list, messages: {} }, version: 0 }),
  };
}

/** True when the seeded `vesk-auth` entry is a signed-in user. */
function seedsSignedIn(storage) {
  try {
    return JSON.parse(storage?.['vesk-auth'] ?? 'null')?.state?.flowState === 'authenticated';
  } catch {
    return false;
  }
}

/** PIN the harness enters when a seeded signed-in start shows the login screen. */
export const SEEDED_PIN = '1234';

/**
 * Enters `pin` on the login screen's keypad and waits for the main layout. A start with a
 * signed-in user always opens the login screen first, as the app does after a restart.
 */
export async function unlockWithPin(page, pin = SEEDED_PIN) {
  await page.getByTestId('login-screen').waitFor();
  for (const digit of pin) await page.getByTestId('login-screen').getByRole('button', { name: digit, exact: true }).click();
  await page.getByTestId('login-screen').getByRole('button', { name: 'Done: submit PIN', exact: true }).click();
  await page.getByTestId('login-screen').waitFor({ state: 'detached' });
}

/** Enters `pin` on the PIN keypad on screen (creating or confirming a PIN) and presses Done. */
export async function pressPin(page, pin) {
  const keypad = page.getByRole('group', { name: 'PIN keypad' });
  for (const digit of pin) await keypad.getByRole('button', { name: digit, exact: true }).click();
  await keypad.getByRole('button', { name: 'Done: submit PIN', exact: true }).click();
}

/**
 * Opens the built app in a fresh Chromium profile. Options: `shell` (the command table; null
 * for a plain browser without the page API), `inDesktop` (default true), `viewport`,
 * `storage` (localStorage entries set before the page loads), `path`, `allowOrigins` (further
 * loopback origins the page may reach, such as a test relay's), `services` (a fake of
 * e2e/fakeServices.mjs: every origin of origins.json is sent there; without it they are aborted),
 * `wallet` (options of the fake EIP-1193 wallet of tools/fake-chain, `{ rpcUrl, ... }`; its
 * chain's origin is admitted), `unlock` (default true: a seeded signed-in user is taken through
 * the login screen with `SEEDED_PIN`), `policyExtra` (`{ directive: [sources] }`: what a test
 * needs beyond the window's policy, which the page is served under; the `allowOrigins` and the
 * wallet's chain join its connect-src), `media` (default false: fake camera and microphone,
 * granted, and loopback peer connections, for calls; with them the clipboard and notifications
 * are granted too), `locale` and `timezoneId` (fixed for the page), `proxied` (default false:
 * the browser reaches the page's own server directly and the `services` through their loopback
 * proxy, with no request held up in this process, as a benchmark needs; other hosts are refused
 * by the proxy and resolve to nothing), `dist` (default DIST_DIR: the build to serve, so that a
 * benchmark can set two builds against each other in one run).
 */
export async function openApp({
  shell = {},
  inDesktop = true,
  viewport = { width: 1280, height: 800 },
  storage,
  path = '',
  allowOrigins = [],
  services,
  wallet,
  unlock = true,
  media = false,
  policyExtra = {},
  locale,
  timezoneId,
  proxied = false,
  dist = DIST_DIR,
} = {}) {
  // Seeded sign-ins get through the login screen with a PIN the fake shell accepts (a table
  // that answers `verify_pin` itself decides for itself).
  const autoUnlock = unlock && seedsSignedIn(storage);
  if (autoUnlock && shell && !Object.prototype.hasOwnProperty.call(shell, 'verify_pin')) shell = { ...shell, verify_pin: { value: true } };
  const declared = wallet ? [...allowOrigins, new URL(wallet.rpcUrl).origin] : allowOrigins;
  const served = await serveDist(dist, { ...policyExtra, 'connect-src': [...declared, ...(policyExtra['connect-src'] ?? [])] });
  const profile = await mkdtemp(join(tmpdir(), 'vesk-e2e-'));
  const origins = [new URL(served.url).origin, ...declared.filter((o) => new URL(o).hostname === '127.0.0.1')];
  const proxy = proxied && services ? await services.proxy() : null;
  const proxyArgs = proxy
    ? [
        `--proxy-server=${proxy.url}`,
        // Loopback goes through the proxy too (the local LLM is a service), but for our own servers.
        `--proxy-bypass-list=<-loopback>;${origins.map((o) => new URL(o).host).join(';')}`,
        '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
        '--ignore-certificate-errors',
      ]
    : [];
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM_PATH,
    headless: true,
    args: [...(media ? [...CHROMIUM_ARGS, ...MEDIA_ARGS] : CHROMIUM_ARGS), ...proxyArgs],
    ...(proxy ? { ignoreHTTPSErrors: true } : {}),
    viewport,
    ...(locale ? { locale } : {}),
    ...(timezoneId ? { timezoneId } : {}),
    ...(media ? { permissions: ['camera', 'microphone', ...PAGE_PERMISSIONS] } : {}),
  });
  if (!proxy) {
    // Nothing but the loopback servers may be reached.
    await context.route('**/*', (route) => {
      const url = route.request().url();
      if (origins.some((o) => url.startsWith(o + '/')) || url.startsWith('data:') || url.startsWith('blob:')) return route.continue();
      return route.abort('blockedbyclient');
    });
    // Routes added later take precedence over the catch-all above.
    if (services) await services.route(context);
  }
  if (shell) await context.addInitScript(installFakeShell, { table: shell, inDesktop });
  if (wallet) await context.addInitScript(installFakeWallet, wallet);
  if (storage) {
    await context.addInitScript((entries) => {
      if (sessionStorage.getItem('__vesk_seeded')) return;
      sessionStorage.setItem('__vesk_seeded', '1');
      for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
    }, storage);
  }
  const page = context.pages()[0] ?? (await context.newPage());
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  // What the window's policy refused, as the page saw it (a test may check it stays empty).
  const refused = [];
  page.on('console', (m) => {
    if (m.type() === 'error' && /Content Security Policy/.test(m.text())) refused.push(m.text());
  });
  await page.goto(served.url + path);
  if (autoUnlock) await unlockWithPin(page);
  return {
    page,
    context,
    errors,
    refused,
    policy: served.policy,
    async close() {
      await context.close();
      await proxy?.close();
      await served.close();
      await rm(profile, { recursive: true, force: true });
    },
  };
}

/**
 * The chat store as stored in the page (its records in IndexedDB: the list and each chat's
 * messages), as one JSON text; "" while nothing is stored.
 */
export function storedChats(page) {
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        const req = indexedDB.open('vesk-stores', 1);
        req.onupgradeneeded = () => req.result.createObjectStore('records');
        req.onerror = () => resolve('');
        req.onsuccess = () => {
          const db = req.result;
          const store = db.transaction('records', 'readonly').objectStore('records');
          const range = IDBKeyRange.bound(['vesk-chats'], ['vesk-chats', []]);
          const all = store.getAll(range);
          all.onsuccess = () => {
            db.close();
            resolve(all.result.length === 0 ? '' : JSON.stringify(all.result));
          };
        };
      }),
  );
}

/** The commands the page sent to the fake shell so far, each `{ cmd, args }`. */
export function shellCalls(page) {
  return page.evaluate(() => window.__veskFake.calls);
}

/** Delivers a shell event (e.g. "vesk://agent-stream") to the page's listeners. */
export function emitShellEvent(page, event, payload) {
  return page.evaluate(([e, p]) => window.__veskFake.emit(e, p), [event, payload]);
}

/** Changes one row of the fake shell's table: `{ value }` or `{ error: "text" }`. */
export function setShellAnswer(page, cmd, row) {
  return page.evaluate(([c, r]) => {
    window.__veskFake.table[c] = r;
  }, [cmd, row]);
}
