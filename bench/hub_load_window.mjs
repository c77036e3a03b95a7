// The hub load of web/bench/hubLoad.mjs, in the desktop window itself (vesk-app-probe: the app's
// own start-up, shell and web view) instead of Chromium: the hub with all 55 catalogue
// widgets installed and enabled, against an empty hub, rounds interleaved, a fresh window
// each. Each user signs up once through the screens; every round then starts the window on
// that user's data, enters the PIN, rests on Chats and clicks the rail's Hub button. Times are
// those of a frame's callback, from the click: the first frame of the hub screen, the first
// frame past its placeholders, and the frame by which every card shows its widget's first
// content (no module placeholder, no loading shimmer, none held back a frame). Medians, and
// each ratio against the empty hub; also the longest frame interval until then, and every
// round's last figure.
//
// The page reaches nothing off this machine: its requests elsewhere are refused in the page
// (tests/app/pageOffMachine.js, as in the window's tests), so the outside widgets show their
// failure states, and the tool widgets ask the real back end.
//
// With more than one build folder, every round measures each build in turn (the empty hub, then
// the full one) on the same two users, so that a change is set against the build before it in
// one run; each build's ratios are against its own empty hub.
//
//   in the session of scripts/test.sh (display, session bus, unlocked Secret Service):
//   node bench/hub_load_window.mjs [ROUNDS] [BUILD_DIR...]     (default 5 rounds, build/)
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { median } from '../web/bench/median.mjs';
import { PAGE_OFF_MACHINE, windowEnv } from '../tests/app/windowDriver.mjs';

const ROUNDS = Math.max(1, Number(process.argv[2] ?? 5));
const PROBES = (process.argv.length > 3 ? process.argv.slice(3) : ['build']).map((dir) => resolve(dir, 'vesk-app-probe'));
const PIN = '2580';
const ids = [...readFileSync(new URL('../web/src/widgets/catalogue.ts', import.meta.url), 'utf8').matchAll(/^  \['([^']+)'/gm)].map((m) => m[1]);
if (ids.length !== 55) throw new Error(`catalogue ${ids.length}`);

// Run in the page first: nothing leaves the machine, and the helpers of both scripts.
const PAGE_COMMON = `
${PAGE_OFF_MACHINE}
const $ = (s) => document.querySelector(s);
const until = async (find, what) => {
  for (let i = 0; i < 1200; i++) {
    const found = find();
    if (found) return found;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('never appeared: ' + what);
};
const button = (text) => until(() => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === text && !b.disabled), text);
const press = (key) => window.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
const pin = () => { for (const k of [...${JSON.stringify(PIN)}, 'Enter']) press(k); };
`;

// A new user, and the widget store as the hub is to show it at the next start.
const signUp = (installed) => `${PAGE_COMMON}
(await button('Get Started')).click();
const name = await until(() => $('input[placeholder="e.g. Nightjar"]'), 'name');
Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(name, 'Ada');
name.dispatchEvent(new Event('input', { bubbles: true }));
(await button('Continue')).click();
await until(() => $('[data-step="pin"] .vk-keypad'), 'the PIN step');
pin();
await until(() => $('[data-step="confirm"] .vk-keypad'), 'the PIN confirmation');
pin();
(await button('Skip for Now')).click();
await until(() => $('.vk-rail'), 'the main layout');
const installed = ${JSON.stringify(installed)};
if (installed.length) {
  localStorage.setItem('vesk-widgets', JSON.stringify({ state: { installedWidgets: installed, enabledWidgets: installed, favoriteWidgets: [], board: [], widgetData: {} }, version: 0 }));
}
// The web view writes local storage to disk a little later.
await new Promise((r) => setTimeout(r, 3000));
return true;
`;

const measure = (expected) => `${PAGE_COMMON}
await until(() => $('[data-testid="login-screen"]'), 'the login screen');
pin();
await until(() => $('.vk-rail'), 'the main layout');
const frame = () => new Promise((ok) => requestAnimationFrame(() => ok(performance.now())));
// The start-up's own work settles first (its frames come at the display's rate again).
for (let i = 0, last = await frame(); i < 30; i++) {
  const now = await frame();
  if (now - last > 40) i = 0;
  last = now;
}
const hub = await button('Hub');
const t0 = performance.now();
hub.click();
let firstFrame = null, firstCards = null, all = null, last = t0, longest = 0;
for (;;) {
  const now = await frame();
  longest = Math.max(longest, now - last);
  last = now;
  if (now - t0 > 60000) throw new Error('stuck: ' + document.querySelectorAll('[data-hub-card]').length + ' cards');
  const screen = $('[data-screen="hub-home"]');
  if (!screen) continue;
  firstFrame ??= now - t0;
  if (screen.querySelector('[data-hub-loading]')) continue;
  firstCards ??= now - t0;
  if (screen.querySelector('[data-card-loading], [data-card-deferred]')) continue;
  if (${expected} === 0 ? !screen.textContent.includes('No widgets installed') : screen.querySelectorAll('[data-hub-card]').length !== ${expected} || screen.querySelector('[data-hub-card] .vesk-shimmer')) continue;
  all = now - t0;
  break;
}
return { firstFrame, firstCards, all, longest };
`;

function runWindow(probe, home, script) {
  const out = spawnSync(probe, ['180'], { env: windowEnv(home), input: script, encoding: 'utf8', maxBuffer: 1 << 24 });
  const line = out.stdout.trim().split('\n').pop() ?? '';
  let answer = null;
  try {
    answer = JSON.parse(line);
  } catch {
    /* reported below */
  }
  if (!answer?.resolved) throw new Error(`the window did not answer (exit ${out.status}): ${line}\n${out.stderr.slice(-2000)}`);
  return answer.result;
}

const homes = { empty: mkdtempSync(join(tmpdir(), 'vesk-bench-empty-')), full: mkdtempSync(join(tmpdir(), 'vesk-bench-full-')) };
try {
  runWindow(PROBES[0], homes.empty, signUp([]));
  runWindow(PROBES[0], homes.full, signUp(ids));
  const runs = PROBES.map(() => ({ empty: [], full: [] }));
  const loadBefore = loadavg();
  for (let i = 0; i < ROUNDS; i += 1) {
    for (const [b, probe] of PROBES.entries()) {
      runs[b].empty.push(runWindow(probe, homes.empty, measure(0)));
      runs[b].full.push(runWindow(probe, homes.full, measure(ids.length)));
    }
  }
  const loadAfter = loadavg();
  const f = (x) => x.toFixed(1);
  const load = (l) => l.map((x) => x.toFixed(2)).join(' ');
  console.log(`rounds: ${ROUNDS}, interleaved, in the desktop window; load average ${load(loadBefore)} before, ${load(loadAfter)} after`);
  for (const [b, { empty, full }] of runs.entries()) {
    console.log(`${b ? '\n' : ''}${PROBES[b]}`);
    const line = (label, key, goal) => {
      const e = median(empty.map((r) => r[key]));
      const a = median(full.map((r) => r[key]));
      console.log(`${label}: empty hub ${f(e)} ms; 55 widgets ${f(a)} ms; ratio ${(a / e).toFixed(2)}${goal ? ` (goal <= ${goal})` : ''}`);
    };
    line('first frame (placeholders)', 'firstFrame');
    line('first frame with cards', 'firstCards', 1.2);
    line('all cards painted', 'all', 1.5);
    line('longest frame interval from the click to all cards painted', 'longest', 1.5);
    console.log(`all cards painted, each round: empty ${empty.map((r) => f(r.all)).join(', ')}; 55 widgets ${full.map((r) => f(r.all)).join(', ')}`);
    console.log(`longest frame interval, each round: empty ${empty.map((r) => f(r.longest)).join(', ')}; 55 widgets ${full.map((r) => f(r.longest)).join(', ')}`);
  }
} finally {
  rmSync(homes.empty, { recursive: true, force: true });
  rmSync(homes.full, { recursive: true, force: true });
}
