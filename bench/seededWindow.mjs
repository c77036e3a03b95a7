// The desktop window (vesk-app-probe: the app's own start-up, shell and web view) on a HOME
// seeded with a signed-in user (back end bootstrapped, PIN 1234) and chats written into the
// page's own storage as the chat store keeps them, for the window benchmarks of the chat list
// and the thread. Run in the session of scripts/test.sh (display, session bus, unlocked Secret
// Service).
import { spawn } from 'node:child_process';
import { cpSync, mkdtempSync } from 'node:fs';
import { join } from 'node:path';
import { windowEnv } from '../tests/app/windowDriver.mjs';

/** The text of message `k` of a seeded chat (its newest is `counts[c] - 1`). */
export const seededText = (k) => `message ${k} of a conversation that is about as long as a usual chat line`;

// `counts[c]` messages for chat c ('chat-' + c), oldest first, a minute apart, the peer's and
// the user's in turn (the newest is the peer's, unread in every fourth chat and in chat-1), in
// records of 64 as the store writes them.
const seedScript = (counts) => `
  const shell = window.__VESK_SHELL__;
  await shell.invoke('bootstrap_app', { username: 'bench', pin: '1234', deviceName: 'bench' });
  const salt = crypto.randomUUID();
  const digest = [...new Uint8Array(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(salt + ':1234')))]
    .map((b) => b.toString(16).padStart(2, '0')).join('');
  localStorage.setItem('vesk-auth', JSON.stringify({ state: { flowState: 'authenticated', userName: 'bench', pinHash: salt + ':' + digest }, version: 0 }));
  const counts = ${JSON.stringify(counts)};
  const text = ${seededText.toString()};
  const now = Date.now();
  const list = counts.map((n, i) => ({ id: 'chat-' + i, name: 'Peer ' + i, chatType: i % 9 === 0 ? 'group' : 'direct',
    pinned: i < 3, unreadCount: i % 4 === 0 || i === 1 ? 1 : 0, lastTimestamp: now - i * 3600000, lastMessage: n > 0 ? text(n - 1) : '' }));
  await new Promise((ok, fail) => {
    const req = indexedDB.open('vesk-stores', 1);
    req.onupgradeneeded = () => req.result.createObjectStore('records');
    req.onerror = () => fail(req.error);
    req.onsuccess = () => {
      const db = req.result;
      const tx = db.transaction('records', 'readwrite');
      const store = tx.objectStore('records');
      store.put({ state: { chats: list }, version: 0 }, ['vesk-chats', '']);
      counts.forEach((n, c) => {
        if (n === 0) return;
        const id = 'chat-' + c;
        const messages = Array.from({ length: n }, (_, k) => ({ messageId: id + '-' + k, chatId: id, senderId: (n - 1 - k) % 2 ? 'me' : 'peer',
          plaintext: text(k), timestamp: now - c * 3600000 - (n - 1 - k) * 60000, status: (n - 1 - k) % 2 ? 'read' : 'received' }));
        for (let r = 0; r * 64 < n; r += 1) store.put(messages.slice(r * 64, (r + 1) * 64), r === 0 ? ['vesk-chats', 'messages', id] : ['vesk-chats', 'messages', id, r]);
      });
      tx.oncomplete = () => { db.close(); ok(); };
      tx.onerror = () => fail(tx.error);
    };
  });
  await new Promise((r) => setTimeout(r, 1500));
  return { seeded: counts.length };
`;

/**
 * The start of a measuring script: `frame`, `until` (a test looked at every frame, up to 60 s)
 * and `unlock()`, which enters the PIN and returns the time of its Enter.
 */
export const PAGE_UNLOCK = `
  const frame = () => new Promise((r) => requestAnimationFrame(() => r(performance.now())));
  const until = (test, what = 'a condition') => new Promise((resolve, reject) => {
    const give_up = performance.now() + 60000;
    const look = () => {
      if (test()) resolve(performance.now());
      else if (performance.now() > give_up) reject(new Error('timed out waiting for ' + what));
      else requestAnimationFrame(look);
    };
    look();
  });
  const unlock = async () => {
    const login = () => document.querySelector('[data-testid="login-screen"]');
    await until(login, 'the login screen');
    await frame();
    const digits = [...login().querySelectorAll('button')];
    for (const d of '1234') digits.find((b) => b.textContent.trim() === d).click();
    await frame();
    const at = performance.now();
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
    return at;
  };
`;

/** Runs `script` in a window on `home`; `sample(pid)` is called every 100 ms while it runs. Resolves to the probe's answer (null when none). */
export function runProbe(probe, home, script, sample) {
  return new Promise((done) => {
    const child = spawn(probe, ['120'], { env: windowEnv(home), stdio: ['pipe', 'pipe', 'ignore'] });
    const timer = sample ? setInterval(() => sample(child.pid), 100) : null;
    let out = '';
    child.stdout.on('data', (d) => (out += d));
    child.stdin.end(script);
    child.on('exit', () => {
      if (timer) clearInterval(timer);
      const last = out.trim().split('\n').pop() ?? '';
      let line = null;
      try {
        line = JSON.parse(last);
      } catch {
        /* no answer */
      }
      done(line);
    });
  });
}

/** A HOME under `scratch` seeded with `counts[c]` messages for each chat c; copy it for each round. */
export async function seededHome(probe, scratch, label, counts) {
  const home = join(scratch, `template-${label}`);
  cpSync(mkdtempSync(join(scratch, 'empty-')), home, { recursive: true });
  const line = await runProbe(probe, home, seedScript(counts));
  if (!line?.resolved) throw new Error(`seeding ${label} failed: ${JSON.stringify(line)}`);
  return home;
}
