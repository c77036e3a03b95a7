// What receiving costs the desktop window: a second user sends 5 messages a second through the
// test relay, and the window's web process (the one that lays out, paints and composites the
// page) is timed from its /proc/<pid>/stat, once with the chat open and once on the Hub, each
// against the same window resting there with nothing arriving. Rounds interleave the four
// phases; medians in cores (CPU seconds per second). Also where the receiving time went, by
// the web process's threads (its main thread runs the page's script, style and layout; the
// compositor's and the GL rasteriser's threads draw frames), the web process's resident memory
// before and after, and how many messages the page drew.
//
// Both users sign up through the screens and point their settings at the test relay (random
// port): the window, and the sender in Chromium, which the window links through New Chat.
//
//   in the session of scripts/test.sh (display, session bus, unlocked Secret Service), pinned:
//   taskset -c 2,3 node bench/receive_cpu_window.mjs [SECONDS] [ROUNDS] [BUILD_DIR]
//   (default 15 s a phase, 2 rounds, build/)
import { readFileSync, readdirSync } from 'node:fs';
import { loadavg } from 'node:os';
import { resolve } from 'node:path';
import { median } from '../web/bench/median.mjs';
import { eventually, startTestRelay } from '../web/e2e/testRelay.mjs';

const SECONDS = Math.max(3, Number(process.argv[2] ?? 15));
const ROUNDS = Math.max(1, Number(process.argv[3] ?? 2));
process.env.VESK_APP_PROBE ??= resolve(process.argv[4] ?? 'build', 'vesk-app-probe');
const { makeHome, openWindow } = await import('../tests/app/windowDriver.mjs');
const { browserUser, walletChatName } = await import('../tests/app/browserUser.mjs');

const RATE = 5; // messages a second
const SETTLE_MS = 3000; // after a screen change, before its phase is timed
const TICKS = 100; // clock ticks a second of /proc/<pid>/stat (USER_HZ)

// A /proc stat line (read whole: a stream could end midway): the name, which is in parentheses
// and may hold spaces, the parent, and the CPU seconds spent (utime and stime, the 14th and 15th
// fields of the line).
function parseStat(stat) {
  const rest = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return {
    name: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')),
    ppid: Number(rest[1]),
    seconds: (Number(rest[11]) + Number(rest[12])) / TICKS,
  };
}

// A process's own CPU time in seconds, or null once it has ended.
function cpuSeconds(pid) {
  try {
    return parseStat(readFileSync(`/proc/${pid}/stat`, 'utf8')).seconds;
  } catch {
    return null;
  }
}

// CPU seconds of each of a process's threads, summed by the thread's name with its number
// dropped ("llvmpipe-0" and "llvmpipe-1" are one "llvmpipe").
function threadSeconds(pid) {
  const byName = new Map();
  let tasks = [];
  try {
    tasks = readdirSync(`/proc/${pid}/task`);
  } catch {
    return byName;
  }
  for (const task of tasks) {
    let stat;
    try {
      stat = readFileSync(`/proc/${pid}/task/${task}/stat`, 'utf8');
    } catch {
      continue; // ended meanwhile
    }
    const { name, seconds } = parseStat(stat);
    const thread = name.replace(/-\d+$/, '');
    byName.set(thread, (byName.get(thread) ?? 0) + seconds);
  }
  return byName;
}

function residentMb(pid) {
  try {
    const kb = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1];
    return kb ? Number(kb) / 1024 : null;
  } catch {
    return null;
  }
}

// The web process among the descendants of the window's process.
function webProcess(root) {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const { ppid, name } = parseStat(readFileSync(`/proc/${entry}/stat`, 'utf8'));
      parents.set(Number(entry), { ppid, name });
    } catch {
      /* ended meanwhile */
    }
  }
  const descends = (pid) => {
    for (let p = pid, hops = 0; p > 1 && hops < 20; p = parents.get(p)?.ppid ?? 0, hops += 1) if (p === root) return true;
    return false;
  };
  return [...parents].find(([pid, p]) => p.name.startsWith('WebKitWebProces') && descends(pid))?.[0] ?? null;
}

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

const relay = await startTestRelay();
const home = await makeHome('receive-bench');
let win = null;
let peer = null;
try {
  win = await openWindow(home.path, { name: 'receiver' });
  await eventually(async () => (await win.call('look')).welcome, { timeout: 90_000, interval: 200 });
  const windowAddress = await win.call('signUp', { name: 'Ada', pin: '2580' });
  await win.call('saveRelay', { url: relay.wsUrl });
  await win.call('waitRelay', { status: 'connected' });
  peer = await browserUser(relay, 'Bea');
  await peer.signUp();
  await peer.saveRelay(relay.wsUrl);
  await peer.openTab('Chats');
  const chatId = await win.call('openWalletChat', { address: peer.address, intro: 'Hello' });
  await peer.page.getByRole('button', { name: `${walletChatName(windowAddress)}, 1 unread` }).click();
  await peer.page.locator('.vesk-thread').waitFor();
  await eventually(async () => (await relay.control('stats')).sockets.filter((s) => s.subs.includes(chatId)).length === 2, { timeout: 30_000 });

  // Typed into the sender's composer and sent, without waiting for it: the schedule holds.
  let sent = 0;
  const field = peer.page.getByRole('textbox', { name: 'Message' });
  const say = () => {
    sent += 1;
    const text = `message ${sent} of the receiving benchmark`;
    return field.fill(text).then(() => field.press('Enter'));
  };
  await say();
  await win.call('waitMessage', { text: `message ${sent} of the receiving benchmark` });
  const web = webProcess(win.pid);
  if (!web) throw new Error('no web process under the window');
  const memoryBefore = residentMb(web);

  // Receiving time by thread name, per screen: CPU seconds and the phases' seconds.
  const threads = { chat: { cpu: new Map(), seconds: 0 }, hub: { cpu: new Map(), seconds: 0 } };
  // One phase: SECONDS on the screen as it is, receiving or not; answers cores.
  const phase = async (receiving, screen) => {
    const start = performance.now();
    const threads0 = threadSeconds(web);
    const cpu0 = cpuSeconds(web);
    for (let i = 0; performance.now() - start < SECONDS * 1000; i += 1) {
      if (receiving) void say().catch(() => {});
      await sleep(Math.max(0, start + ((i + 1) * 1000) / RATE - performance.now()));
    }
    const cpu1 = cpuSeconds(web);
    const threads1 = threadSeconds(web);
    if (cpu0 === null || cpu1 === null) throw new Error('the web process ended during the benchmark');
    const seconds = (performance.now() - start) / 1000;
    if (receiving) {
      const into = threads[screen];
      into.seconds += seconds;
      for (const [name, t] of threads1) into.cpu.set(name, (into.cpu.get(name) ?? 0) + t - (threads0.get(name) ?? 0));
    }
    return (cpu1 - cpu0) / seconds;
  };
  const onScreen = async (screen) => {
    if (screen === 'chat') await win.call('openChat', { chatId });
    else await win.call('openTab', { name: 'Hub' });
    await sleep(SETTLE_MS);
  };

  const figures = { chat: { idle: [], receiving: [] }, hub: { idle: [], receiving: [] } };
  const loadBefore = loadavg();
  for (let r = 0; r < ROUNDS; r += 1) {
    for (const screen of r % 2 === 0 ? ['chat', 'hub'] : ['hub', 'chat']) {
      await onScreen(screen);
      figures[screen].idle.push(await phase(false, screen));
      figures[screen].receiving.push(await phase(true, screen));
    }
  }
  const loadAfter = loadavg();
  await win.call('openChat', { chatId });
  await win.call('waitMessage', { text: `message ${sent} of the receiving benchmark` });
  const drawn = (await win.call('thread')).length;
  const memoryAfter = residentMb(web);

  const load = (l) => l.map((x) => x.toFixed(2)).join(' ');
  const c = (x) => x.toFixed(3);
  console.log(`rounds: ${ROUNDS} of ${SECONDS} s a phase, interleaved, ${RATE} messages a second; load average ${load(loadBefore)} before, ${load(loadAfter)} after`);
  for (const [screen, goal] of [
    ['chat', 0.6],
    ['hub', 0.3],
  ]) {
    const idle = median(figures[screen].idle);
    const receiving = median(figures[screen].receiving);
    const label = screen === 'chat' ? 'the chat open' : 'the Hub';
    console.log(`${label}: idle ${c(idle)} cores; receiving ${c(receiving)} cores (goal <= ${goal}); each round ${figures[screen].receiving.map(c).join(', ')}`);
    const { cpu, seconds } = threads[screen];
    const busiest = [...cpu].map(([name, t]) => [name, t / seconds]).filter(([, cores]) => cores >= 0.005);
    console.log(`  receiving by thread: ${busiest.sort((a, b) => b[1] - a[1]).map(([name, cores]) => `${name} ${c(cores)}`).join(', ')}`);
  }
  console.log(`messages sent ${sent}, rows drawn in the thread at the end ${drawn}; web process resident ${memoryBefore?.toFixed(0)} MB before, ${memoryAfter?.toFixed(0)} MB after`);
} finally {
  await peer?.close();
  await win?.kill();
  await relay.stop();
  await home.remove();
}
