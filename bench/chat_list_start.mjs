// Unlock to a usable chat list in the real window, with 0, 1,000 and 10,000 chats, and the
// window's resident memory for each: the app's own start-up and shell (vesk-app-probe), a
// signed-in user (back end bootstrapped, PIN 1234), the chats seeded through the page's own
// storage. Rounds alternate the conditions (0, 1k, 10k, 0, 1k, 10k, ...), each on a fresh copy
// of its seeded HOME. The figure is the time from the PIN's Enter to the frame after the one
// that drew the first chat cards (or the empty state); memory is the process tree's RSS 5 s
// after it. Prints every round, the medians and the ratios against 0 chats.
//
//   in the session of scripts/test.sh (display, session bus, unlocked Secret Service):
//   node bench/chat_list_start.mjs [ROUNDS] [BUILD_DIR]     (default 5 rounds, build/)
import { spawn } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { median } from '../web/bench/median.mjs';

const rounds = Math.max(1, Number(process.argv[2] ?? 5));
const probe = resolve(process.argv[3] ?? 'build', 'vesk-app-probe');
const CONDITIONS = [0, 1_000, 10_000];
const MESSAGES = 10_000;

// Seeds a fresh HOME: the back end's user, then the page's stores (the auth store's text and
// the chat store's records, as the page keeps them).
const seedScript = (chats) => `
  const shell = window.__VESK_SHELL__;
  await shell.invoke('bootstrap_app', { username: 'bench', pin: '1234', deviceName: 'bench' });
  const salt = crypto.randomUUID();
  const digest = [...new Uint8Array(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(salt + ':1234')))]
    .map((b) => b.toString(16).padStart(2, '0')).join('');
  localStorage.setItem('vesk-auth', JSON.stringify({ state: { flowState: 'authenticated', userName: 'bench', pinHash: salt + ':' + digest }, version: 0 }));
  const chats = ${chats};
  const list = Array.from({ length: chats }, (_, i) => ({ id: 'chat-' + i, name: 'Peer ' + i, chatType: i % 9 === 0 ? 'group' : 'direct',
    pinned: i < 3, unreadCount: i % 4 === 0 ? 1 : 0, lastTimestamp: Date.now() - i * 3600000, lastMessage: 'hello' }));
  await new Promise((ok, fail) => {
    const req = indexedDB.open('vesk-stores', 1);
    req.onupgradeneeded = () => req.result.createObjectStore('records');
    req.onerror = () => fail(req.error);
    req.onsuccess = () => {
      const db = req.result;
      const tx = db.transaction('records', 'readwrite');
      const store = tx.objectStore('records');
      store.put({ state: { chats: list }, version: 0 }, ['vesk-chats', '']);
      if (chats > 0) {
        const per = Math.ceil(${MESSAGES} / chats);
        for (let c = 0; c < chats && c * per < ${MESSAGES}; c += 1) {
          const id = 'chat-' + c;
          store.put(Array.from({ length: Math.min(per, 200) }, (_, k) => ({ messageId: id + '-' + k, chatId: id, senderId: 'peer',
            plaintext: 'message ' + k + ' of a conversation that is about as long as a usual chat line', timestamp: Date.now() - k, status: 'received' })),
            ['vesk-chats', 'messages', id]);
        }
      }
      tx.oncomplete = () => { db.close(); ok(); };
      tx.onerror = () => fail(tx.error);
    };
  });
  await new Promise((r) => setTimeout(r, 1500));
  return { seeded: chats };
`;

const measureScript = `
  const frame = () => new Promise((r) => requestAnimationFrame(() => r(performance.now())));
  const until = (test) => new Promise((resolve, reject) => {
    const give_up = performance.now() + 60000;
    const look = () => {
      const v = test();
      if (v) resolve(performance.now());
      else if (performance.now() > give_up) reject(new Error('timed out'));
      else requestAnimationFrame(look);
    };
    look();
  });
  const login = () => document.querySelector('[data-testid="login-screen"]');
  await until(login);
  await frame();
  const digits = [...login().querySelectorAll('button')];
  for (const d of '1234') digits.find((b) => b.textContent.trim() === d).click();
  await frame();
  const unlocked = performance.now();
  window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
  await until(() => document.querySelector('.vesk-chat-list .vesk-chat-card') || document.querySelector('.vesk-chat-list')?.textContent.includes('Start a conversation'));
  await frame();
  const usable = await frame();
  const cards = document.querySelectorAll('.vesk-chat-card').length;
  await new Promise((r) => setTimeout(r, 6500));
  return { unlock: usable - unlocked, usableAt: performance.timeOrigin + usable, cards };
`;

function treeRss(root) {
  const parents = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!parents.has(ppid)) parents.set(ppid, []);
      parents.get(ppid).push(Number(name));
    } catch {
      /* gone */
    }
  }
  let kb = 0;
  const todo = [root];
  while (todo.length > 0) {
    const pid = todo.pop();
    try {
      const m = /VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
      if (m) kb += Number(m[1]);
    } catch {
      /* gone */
    }
    todo.push(...(parents.get(pid) ?? []));
  }
  return kb;
}

function runProbe(home, script) {
  return new Promise((done) => {
    const env = { HOME: home, PATH: '/usr/bin:/bin', NO_AT_BRIDGE: '1' };
    for (const k of ['DISPLAY', 'XAUTHORITY', 'DBUS_SESSION_BUS_ADDRESS']) if (process.env[k]) env[k] = process.env[k];
    const child = spawn(probe, ['120'], { env, stdio: ['pipe', 'pipe', 'ignore'] });
    const samples = [];
    const timer = setInterval(() => samples.push({ at: Date.now(), kb: treeRss(child.pid) }), 100);
    let out = '';
    child.stdout.on('data', (d) => (out += d));
    child.stdin.end(script);
    child.on('exit', () => {
      clearInterval(timer);
      const last = out.trim().split('\n').pop() ?? '';
      let line = null;
      try {
        line = JSON.parse(last);
      } catch {
        /* no answer */
      }
      done({ line, samples });
    });
  });
}

const scratch = mkdtempSync(join(tmpdir(), 'vesk-start-bench-'));
try {
  const templates = new Map();
  for (const chats of CONDITIONS) {
    const home = join(scratch, `template-${chats}`);
    cpSync(mkdtempSync(join(scratch, 'empty-')), home, { recursive: true });
    const { line } = await runProbe(home, seedScript(chats));
    if (!line?.resolved) throw new Error(`seeding ${chats} chats failed: ${JSON.stringify(line)}`);
    templates.set(chats, home);
  }
  const results = new Map(CONDITIONS.map((c) => [c, { unlock: [], rss: [] }]));
  console.log(`load before: ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);
  console.log('chats  round  unlock to usable ms  RSS MiB  cards drawn');
  for (let r = 1; r <= rounds; r += 1) {
    for (const chats of CONDITIONS) {
      const home = join(scratch, `round-${r}-${chats}`);
      cpSync(templates.get(chats), home, { recursive: true });
      const { line, samples } = await runProbe(home, measureScript);
      rmSync(home, { recursive: true, force: true });
      if (!line?.resolved) {
        console.log(`${String(chats).padStart(5)}  ${String(r).padStart(5)}  no answer`);
        continue;
      }
      const wanted = line.result.usableAt + 5000;
      const near = samples.reduce((a, b) => (Math.abs(b.at - wanted) < Math.abs(a.at - wanted) ? b : a), samples[0]);
      const mib = near.kb / 1024;
      results.get(chats).unlock.push(line.result.unlock);
      results.get(chats).rss.push(mib);
      console.log(`${String(chats).padStart(5)}  ${String(r).padStart(5)}  ${line.result.unlock.toFixed(0).padStart(19)}  ${mib.toFixed(1).padStart(7)}  ${line.result.cards}`);
    }
  }
  console.log(`load after: ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);
  const base = results.get(0);
  console.log(`\nmedians over ${rounds} rounds`);
  for (const chats of CONDITIONS) {
    const m = results.get(chats);
    console.log(
      `${chats} chats: unlock to usable ${median(m.unlock).toFixed(0)} ms (x${(median(m.unlock) / median(base.unlock)).toFixed(2)} of 0 chats), ` +
        `RSS ${median(m.rss).toFixed(1)} MiB (x${(median(m.rss) / median(base.rss)).toFixed(2)})`,
    );
  }
  console.log('goals: 1,000 <= 1.2x, 10,000 <= 1.5x; memory with 10,000 <= 1.25x');
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
