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
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { median } from '../web/bench/median.mjs';
import { PAGE_UNLOCK, runProbe, seededHome } from './seededWindow.mjs';

const rounds = Math.max(1, Number(process.argv[2] ?? 5));
const probe = resolve(process.argv[3] ?? 'build', 'vesk-app-probe');
const CONDITIONS = [0, 1_000, 10_000];
const MESSAGES = 10_000;

// 10,000 messages over the chats, at most 200 a chat.
const messageCounts = (chats) => {
  const per = Math.ceil(MESSAGES / Math.max(1, chats));
  return Array.from({ length: chats }, (_, c) => (c * per < MESSAGES ? Math.min(per, 200) : 0));
};

const measureScript = `${PAGE_UNLOCK}
  const unlocked = await unlock();
  await until(() => document.querySelector('.vesk-chat-list .vesk-chat-card') || document.querySelector('.vesk-chat-list')?.textContent.includes('Start a conversation'), 'the list');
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

const scratch = mkdtempSync(join(tmpdir(), 'vesk-start-bench-'));
try {
  const templates = new Map();
  for (const chats of CONDITIONS) {
    templates.set(chats, await seededHome(probe, scratch, chats, messageCounts(chats)));
  }
  const results = new Map(CONDITIONS.map((c) => [c, { unlock: [], rss: [] }]));
  console.log(`load before: ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);
  console.log('chats  round  unlock to usable ms  RSS MiB  cards drawn');
  for (let r = 1; r <= rounds; r += 1) {
    for (const chats of CONDITIONS) {
      const home = join(scratch, `round-${r}-${chats}`);
      cpSync(templates.get(chats), home, { recursive: true });
      const samples = [];
      const line = await runProbe(probe, home, measureScript, (pid) => samples.push({ at: Date.now(), kb: treeRss(pid) }));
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
