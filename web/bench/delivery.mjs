// How long a message takes from one person to the other through the app and the test relay:
// two Chromium users signed up through the screens (name, PIN, a new wallet) and linked in New
// Chat. Figures, from Ada's Enter in the composer: the text in Bea's thread (the end of the frame
// that drew it) and Ada's tick turning "delivered" (the icon's change in her page, before the
// frame that draws it). Baseline, message by message in the same run: one relay frame of the same
// form between two plain pages with sockets of their own on the same relay, from send() to the
// end of the frame that drew the text the receiving page added. Prints medians and ratios, and
// the load.
//   cd web && npm run build && taskset -c 2,3 node bench/delivery.mjs [ROUNDS]
import { createServer } from 'node:http';
import { loadavg } from 'node:os';
import { Wallet } from 'ethers';
import { chromium } from 'playwright-core';
import { CHROMIUM_PATH } from '../e2e/harness.mjs';
import { eventually, recordStatuses, startTestRelay } from '../e2e/testRelay.mjs';
import { linkedUsers } from './linkedUsers.mjs';
import { median } from './median.mjs';

const ROUNDS = Number(process.argv[2] ?? 20);
const WARMUP = 2;
/** The value `promise` gives, or a failure once `ms` have passed without one. */
const within = (promise, ms, what) =>
  Promise.race([promise, new Promise((_, reject) => setTimeout(() => reject(new Error(`${what}: nothing in ${ms} ms`)), ms).unref())]);
const load = () => loadavg().map((x) => x.toFixed(1)).join(' ');

// In every page: a value noted under a key, and a promise of it, so the run waits on the page
// without asking it again and again (a poll every few ms takes the CPU the pages measure need).
// And the time a frame that draws what changed has ended. The app writes its stores in a task
// queued after the frame (before a probe's timer could be, where the engine has no task ranks),
// so a probe that waits on a timer of its own could count that write too; a task of higher
// priority runs once the frame is done, ahead of the page's other tasks, in the app and the
// plain pages alike.
function installWaits() {
  const values = new Map();
  const waiting = new Map();
  window.__note = (key, value) => {
    if (values.has(key)) return;
    values.set(key, value);
    waiting.get(key)?.(value);
    waiting.delete(key);
  };
  window.__when = (key) => (values.has(key) ? Promise.resolve(values.get(key)) : new Promise((resolve) => waiting.set(key, resolve)));
  window.__afterFrame = (then) =>
    requestAnimationFrame(() => scheduler.postTask(() => then(performance.timeOrigin + performance.now()), { priority: 'user-blocking' }));
}

// In Ada's page: the time of each Enter in the composer; the first "delivered" or "read" each
// own message shows is noted by the delivery icons' record (`recordStatuses`, run after this).
function recordSender() {
  window.__enter = [];
  document.addEventListener(
    'keydown',
    (e) => {
      if (e.key === 'Enter' && e.target instanceof HTMLElement && e.target.getAttribute('aria-label') === 'Message')
        window.__enter.push(performance.timeOrigin + performance.now());
    },
    true,
  );
  window.__onStatus = (text, status, at) => {
    if (status === 'delivered' || status === 'read') window.__note(`tick ${text}`, at);
  };
}

// In Bea's page: the end of the frame after each text first appeared in the thread.
function recordReceiver() {
  window.__shown = {};
  const seen = (el) => {
    const text = el.textContent;
    if (!text || window.__shown[text]) return;
    window.__shown[text] = true;
    window.__afterFrame((at) => window.__note(`shown ${text}`, at));
  };
  new MutationObserver((records) => {
    for (const r of records) {
      for (const n of r.addedNodes) {
        if (!(n instanceof Element)) continue;
        if (n.matches('.vesk-thread .vesk-msg-text')) seen(n);
        n.querySelectorAll('.vesk-msg-text').forEach((e) => e.closest('.vesk-thread') && seen(e));
      }
    }
  }).observe(document.body, { subtree: true, childList: true });
}

// In a plain page: a relay socket that adds the text of every relay frame it gets, and notes the
// end of the frame after.
function plainSocket([url, chatId]) {
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(url);
    window.__ws = ws;
    ws.onopen = () => {
      ws.send(JSON.stringify({ type: 'subscribe', chatId }));
      resolve();
    };
    ws.onerror = () => reject(new Error('the plain page could not reach the relay'));
    ws.onmessage = (e) => {
      const frame = JSON.parse(e.data);
      if (frame.type !== 'relay') return;
      const text = JSON.parse(atob(frame.envelope.ciphertext)).content;
      const row = document.createElement('div');
      row.textContent = text;
      document.body.append(row);
      window.__afterFrame((at) => window.__note(`got ${text}`, at));
    };
  });
}

async function plainPages(relay, browser, url) {
  const post = (path, body) =>
    fetch(relay.httpUrl + path, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) }).then((r) => r.json());
  const chatId = crypto.randomUUID();
  const pages = [];
  for (const name of ['P', 'Q']) {
    const wallet = Wallet.createRandom();
    const { message } = await post('/api/wallet/challenge', { walletAddress: wallet.address });
    const { token } = await post('/api/wallet/verify', { walletAddress: wallet.address, message, signature: await wallet.signMessage(message) });
    const { deviceId } = await post('/api/devices/register', { token, deviceName: name, platform: 'desktop' });
    const page = await (await browser.newContext({ viewport: { width: 1280, height: 800 } })).newPage();
    await page.goto(url);
    await page.evaluate(installWaits);
    await page.evaluate(plainSocket, [`${relay.wsUrl}/ws?token=${token}&deviceId=${deviceId}`, chatId]);
    pages.push({ page, address: wallet.address.toLowerCase() });
  }
  await eventually(async () => (await relay.control('stats')).sockets.filter((s) => s.subs.includes(chatId)).length === 2);
  return { chatId, pages };
}

/** One relay frame from P to Q: send() to the end of the frame after Q added its text. */
async function bareFrame({ chatId, pages: [p, q] }, text) {
  const got = q.page.evaluate((t) => window.__when(`got ${t}`), text);
  const sentAt = await p.page.evaluate(
    ([t, chat, from]) => {
      // The envelope the app sends, in its plaintext form: the same frame for the relay to carry.
      const marker = 'vesk-mobile-plaintext-v1';
      const body = btoa(JSON.stringify({ content: t }));
      const envelope = { messageId: crypto.randomUUID(), senderId: from, chatId: chat, ciphertext: body, nonce: marker, signature: marker, timestamp: Date.now() };
      const at = performance.timeOrigin + performance.now();
      window.__ws.send(JSON.stringify({ type: 'relay', chatId: chat, envelope }));
      return at;
    },
    [text, chatId, p.address],
  );
  return (await within(got, 10_000, 'the bare frame')) - sentAt;
}

const relay = await startTestRelay();
const plainServer = createServer((_req, res) => res.writeHead(200, { 'content-type': 'text/html' }).end('<!doctype html><title>plain</title>'));
await new Promise((ok) => plainServer.listen(0, '127.0.0.1', ok));
const browser = await chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, args: ['--no-sandbox', '--disable-gpu'] });
const apps = [];
try {
  const { ada, bea } = await linkedUsers(relay, apps);
  for (const { page } of [ada, bea]) await page.evaluate(installWaits);
  await ada.page.evaluate(recordSender);
  await ada.page.evaluate(recordStatuses);
  await bea.page.evaluate(recordReceiver);
  const plain = await plainPages(relay, browser, `http://127.0.0.1:${plainServer.address().port}/`);

  const field = ada.page.getByRole('textbox', { name: 'Message' });
  const shown = [];
  const delivered = [];
  const bare = [];
  const loadBefore = load();
  for (let round = 0; round < WARMUP + ROUNDS; round += 1) {
    const text = `message ${round} ${Math.random().toString(36).slice(2, 8)}`;
    await field.fill(text);
    const shownAt = bea.page.evaluate((t) => window.__when(`shown ${t}`), text);
    const tickAt = ada.page.evaluate((t) => window.__when(`tick ${t}`), text);
    await field.press('Enter');
    const [frame, tick] = await within(Promise.all([shownAt, tickAt]), 20_000, `"${text}"`);
    const enter = await ada.page.evaluate(() => window.__enter.at(-1));
    const b = await bareFrame(plain, `bare ${round} ${Math.random().toString(36).slice(2, 8)}`);
    if (round < WARMUP) continue;
    shown.push(frame - enter);
    delivered.push(tick - enter);
    bare.push(b);
  }
  const [s, d, b] = [median(shown), median(delivered), median(bare)];
  console.log(`rounds: ${ROUNDS}; load before ${loadBefore}, after ${load()}`);
  console.log(`one relay frame between two plain pages, send to the end of the frame that drew it: median ${b.toFixed(1)} ms`);
  console.log(`Enter in Ada's composer to the end of the frame showing it in Bea's thread: median ${s.toFixed(1)} ms (ratio ${(s / b).toFixed(2)}x)`);
  console.log(`Enter in Ada's composer to Ada's "delivered" tick: median ${d.toFixed(1)} ms (ratio ${(d / b).toFixed(2)}x)`);
  for (const app of apps) if (app.errors.length) console.log('page errors:', app.errors);
} finally {
  for (const app of apps) await app.close();
  await browser.close();
  plainServer.close();
  await relay.stop();
}
