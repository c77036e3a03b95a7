// The hub with all 55 catalogue widgets installed and enabled, against an empty hub, in one
// run (rounds interleaved, a fresh browser each): time from the hub tab's click to the hub's
// first frame (its placeholders), to the first frame with cards (the empty hub: its empty
// state), to the frame after that one (by then the first with cards is laid out and painted:
// each time is that of a frame's callback, when the frame begins), and to all cards painted. A
// card is painted when it shows its widget's first content: past the card's module placeholder,
// not held back a frame behind the cards in view, and with no loading skeleton of the widget's
// own left in it (a widget waiting for its first answer shows the shared shimmer); for the
// empty hub, when its empty state is drawn. Also the longest interval between two frames from
// the click to all cards painted. Medians, and each ratio against the empty hub.
// Also: the files of widget modules fetched, and how many of them were asked for while the hub's
// placeholders showed.
// Every outside origin goes to the loopback fake; tool commands fail at once, so the widgets
// on them show their failure states.
// With more than one build (each a dist/ folder), every round measures each build in turn, the
// empty hub then the full one, so that a change is set against the build before it in one run;
// each build's ratios are against its own empty hub.
//   cd web && npm run build && node bench/hubLoad.mjs [ROUNDS] [DIST_DIR...]   (default: ../dist)
import { authenticatedStorage, DIST_DIR, openApp } from '../e2e/harness.mjs';
import { startFakeServices } from '../e2e/fakeServices.mjs';
import { readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { resolve } from 'node:path';
import { median } from './median.mjs';

const ROUNDS = Number(process.argv[2] ?? 5);
const builds = process.argv.length > 3 ? process.argv.slice(3).map((d) => resolve(d)) : [DIST_DIR];
const ids = [...readFileSync(new URL('../src/widgets/catalogue.ts', import.meta.url), 'utf8').matchAll(/^  \['([^']+)'/gm)].map((m) => m[1]);
const components = [...readFileSync(new URL('../src/widgets/registry.ts', import.meta.url), 'utf8').matchAll(/^  (\w+): \(\) => import/gm)].map((m) => m[1]);
if (ids.length !== 55 || components.length !== 49) throw new Error(`catalogue ${ids.length}, components ${components.length}`);

function widgets(installed) {
  return JSON.stringify({ state: { installedWidgets: installed, enabledWidgets: installed, favoriteWidgets: [], board: [], widgetData: {} }, version: 0 });
}

async function openHub(installed, dist) {
  const fake = await startFakeServices();
  const app = await openApp({ viewport: { width: 1280, height: 900 }, storage: { ...authenticatedStorage(), 'vesk-widgets': widgets(installed) }, shell: { app_status: { value: { initialized: true } } }, services: fake, proxied: true, dist });
  try {
    await app.page.locator('.vk-shell').waitFor();
    const figures = await app.page.evaluate(
      async ({ expected, names }) => {
        const moduleRequests = [];
        const pattern = new RegExp(`/assets/(widgets?-[a-z]+|${names.join('|')})-[^/]*\\.js$`);
        new PerformanceObserver((list) => {
          for (const e of list.getEntries()) if (pattern.test(e.name)) moduleRequests.push(e.startTime);
        }).observe({ type: 'resource', buffered: false });
        const hubButton = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Hub');
        const frame = () => new Promise((ok) => requestAnimationFrame(() => ok(performance.now())));
        const t0 = performance.now();
        hubButton.click();
        let firstFrame = null;
        let firstCards = null;
        let firstCardsDone = null;
        let lastPlaceholderFrame = null;
        let allCards = null;
        let pastPlaceholders = null;
        let last = t0;
        let longest = 0;
        // Each frame asks the cheapest question first and stops at the first that says "not
        // yet": the checks run in the page they measure, so they must cost it little. A card
        // counts once it is on the page to see, not while it is built out of sight behind the
        // placeholders (one out of view counts: it is drawn when scrolled to); that check forces
        // a style pass, so it runs only on frames that pass all the others.
        const shown = (screen) => {
          const list = screen.querySelectorAll('[data-hub-card]');
          return list.length === expected && [...list].every((c) => c.checkVisibility());
        };
        for (;;) {
          const now = await frame();
          longest = Math.max(longest, now - last);
          last = now;
          if (now - t0 > 60_000) throw new Error(`stuck: ${document.querySelectorAll('[data-hub-card]').length} cards`);
          const screen = document.querySelector('[data-screen="hub-home"]');
          if (!screen) continue;
          if (firstFrame === null) firstFrame = now - t0;
          if (screen.querySelector('[data-hub-loading]')) {
            lastPlaceholderFrame = now; // cards not drawn yet
            continue;
          }
          // The first frame past the placeholders: the cards (or the empty state) are drawn.
          if (firstCards === null) firstCards = now - t0;
          else if (firstCardsDone === null) firstCardsDone = now - t0;
          if (screen.querySelector('[data-card-loading], [data-card-deferred]')) continue;
          if (pastPlaceholders === null) {
            if (!shown(screen)) continue;
            pastPlaceholders = now - t0;
          }
          if (expected === 0 ? !screen.textContent.includes('No widgets installed') : screen.querySelector('[data-hub-card] .vesk-shimmer') || !shown(screen)) continue;
          allCards = now - t0;
          break;
        }
        firstCardsDone ??= (await frame()) - t0;
        await new Promise((ok) => setTimeout(ok, 200)); // resource entries are delivered asynchronously
        const early = moduleRequests.filter((t) => lastPlaceholderFrame !== null && t < lastPlaceholderFrame).length;
        return { firstFrame, firstCards, firstCardsDone, allCards, pastPlaceholders, longest, early, modules: moduleRequests.length };
      },
      { expected: installed.length, names: components },
    );
    if (app.errors.length) throw new Error(app.errors.join('\n'));
    return figures;
  } finally {
    await app.close();
    await fake.close();
  }
}

const runs = builds.map(() => ({ empty: [], full: [] }));
const loadBefore = loadavg();
for (let i = 0; i < ROUNDS; i += 1) {
  for (const [b, dist] of builds.entries()) {
    runs[b].empty.push(await openHub([], dist));
    runs[b].full.push(await openHub(ids, dist));
  }
}
const loadAfter = loadavg();
const f = (x) => x.toFixed(1);
const load = (l) => l.map((x) => x.toFixed(2)).join(' ');
console.log(`rounds: ${ROUNDS}, interleaved${builds.length > 1 ? ` over ${builds.length} builds` : ''}; load average ${load(loadBefore)} before, ${load(loadAfter)} after`);
for (const [b, { empty, full }] of runs.entries()) {
  if (builds.length > 1) console.log(`\nbuild ${b + 1}: ${builds[b]}`);
  const line = (label, key, goal) => {
    const e = median(empty.map((r) => r[key]));
    const a = median(full.map((r) => r[key]));
    console.log(`${label}: empty hub ${f(e)} ms; 55 widgets ${f(a)} ms; ratio ${(a / e).toFixed(2)}${goal ? ` (goal <= ${goal})` : ''}`);
  };
  line('first frame (placeholders)', 'firstFrame', 1.2);
  line('first frame with cards', 'firstCards', 1.2);
  line('the frame after it (the first frame with cards laid out and painted)', 'firstCardsDone');
  line('all cards painted', 'allCards', 1.5);
  line('longest frame interval from the click to all cards painted', 'longest', 1.5);
  console.log(`every card past its module placeholder, 55 widgets: ${f(median(full.map((r) => r.pastPlaceholders)))} ms`);
  console.log(`files of widget modules fetched: ${full[0].modules}; asked for while the hub's placeholders showed: ${Math.min(...full.map((r) => r.early))}-${Math.max(...full.map((r) => r.early))}`);
  console.log(`all cards painted, each round: empty ${empty.map((r) => f(r.allCards)).join(', ')}; 55 widgets ${full.map((r) => f(r.allCards)).join(', ')}`);
  console.log(`longest frame interval, each round: empty ${empty.map((r) => f(r.longest)).join(', ')}; 55 widgets ${full.map((r) => f(r.longest)).join(', ')}`);
}
