// Opening a chat in the real window: a chat of 200 messages against a chat of one. A signed-in
// user with 10 chats (chat-0: 200 messages, chat-1: one, the others 10 each; both chats unread,
// their newest message the peer's) unlocks, the list settles (its frames come at the display's rate again), and a card is clicked; the figure is
// the time from the click to the frame after the one that drew the chat's newest message. Then
// back to the list and the other chat, and the first one again (a later open). Each round is a
// fresh window on a fresh copy of the seeded HOME; rounds alternate which chat is opened first.
// Prints every round, the medians and the ratios against the one-message chat.
//
//   in the session of scripts/test.sh (display, session bus, unlocked Secret Service):
//   node bench/chat_open_window.mjs [ROUNDS] [BUILD_DIR]     (default 6 rounds, build/)
import { cpSync, mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { median } from '../web/bench/median.mjs';
import { PAGE_UNLOCK, runProbe, seededHome, seededText } from './seededWindow.mjs';

const rounds = Math.max(1, Number(process.argv[2] ?? 6));
const probe = resolve(process.argv[3] ?? 'build', 'vesk-app-probe');
const COUNTS = [200, 1, 10, 10, 10, 10, 10, 10, 10, 10];
const LONG = 'chat-0';
const SHORT = 'chat-1';
const newest = (id) => seededText(COUNTS[Number(id.slice(5))] - 1);

const measureScript = (first, other) => `${PAGE_UNLOCK}
  const settle = async () => {
    for (let i = 0, last = await frame(); i < 20; i += 1) {
      const now = await frame();
      if (now - last > 40) i = 0;
      last = now;
    }
  };
  const card = (id) => document.querySelector('.vesk-chat-list .vesk-chat-card[data-chat-id="' + id + '"]');
  const toList = async () => {
    [...document.querySelectorAll('.vk-rail__btn')].find((b) => b.querySelector('.vk-rail__label')?.textContent === 'Chats').click();
    await until(() => card('${LONG}'), 'the list again');
    await settle();
  };
  const open = async (id, text) => {
    const started = performance.now();
    card(id).click();
    await until(() => [...document.querySelectorAll('.vesk-thread[data-chat-id="' + id + '"] .vesk-msg-text')].some((e) => e.textContent.includes(text)), 'the newest message of ' + id);
    await frame();
    const shown = (await frame()) - started;
    await settle();
    return shown;
  };
  await unlock();
  await until(() => card('${LONG}'), 'the list');
  await settle();
  const firstOpen = await open('${first}', ${JSON.stringify(newest(first))});
  await toList();
  const otherOpen = await open('${other}', ${JSON.stringify(newest(other))});
  await toList();
  const againOpen = await open('${first}', ${JSON.stringify(newest(first))});
  return { firstOpen, otherOpen, againOpen };
`;

const scratch = mkdtempSync(join(tmpdir(), 'vesk-open-bench-'));
try {
  const template = await seededHome(probe, scratch, 'chats', COUNTS);
  // Per chat: its first open (in a window where it was opened first) and its later opens.
  const firsts = { [LONG]: [], [SHORT]: [] };
  const laters = { [LONG]: [], [SHORT]: [] };
  console.log(`load before: ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);
  console.log('round  opened first  first open ms  the other ms  first again ms');
  for (let r = 1; r <= rounds; r += 1) {
    const [first, other] = r % 2 ? [LONG, SHORT] : [SHORT, LONG];
    const home = join(scratch, `round-${r}`);
    cpSync(template, home, { recursive: true });
    const line = await runProbe(probe, home, measureScript(first, other));
    rmSync(home, { recursive: true, force: true });
    if (!line?.resolved) {
      console.log(`${String(r).padStart(5)}  no answer: ${JSON.stringify(line)?.slice(0, 300)}`);
      continue;
    }
    const { firstOpen, otherOpen, againOpen } = line.result;
    firsts[first].push(firstOpen);
    laters[first].push(againOpen);
    laters[other].push(otherOpen);
    console.log(`${String(r).padStart(5)}  ${first.padStart(12)}  ${firstOpen.toFixed(0).padStart(13)}  ${otherOpen.toFixed(0).padStart(12)}  ${againOpen.toFixed(0).padStart(14)}`);
  }
  console.log(`load after: ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);
  const f = (v) => median(v).toFixed(0);
  const ratio = (a, b) => (median(a) / median(b)).toFixed(2);
  console.log(`\nmedians over ${rounds} rounds`);
  console.log(`first open: 200 messages ${f(firsts[LONG])} ms, 1 message ${f(firsts[SHORT])} ms, ratio ${ratio(firsts[LONG], firsts[SHORT])} (goal <= 1.3)`);
  console.log(`later opens: 200 messages ${f(laters[LONG])} ms, 1 message ${f(laters[SHORT])} ms, ratio ${ratio(laters[LONG], laters[SHORT])}`);
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
