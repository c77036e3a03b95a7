// The hub with all 55 catalogue widgets installed and enabled, against an empty hub, in one
// run: time from the hub tab's click to the hub's first frame (median of each, and their
// ratio), the first frame with cards, the time until every card has replaced its loading
// placeholder (each against the empty hub), and whether any
// widget module was requested while the hub's placeholders still showed. Every outside origin goes to
// the loopback fake; tool commands are unanswered, so widgets show their failure states.
//   cd web && npm run build && node bench/hubLoad.mjs [ROUNDS]
import { authenticatedStorage, openApp } from '../e2e/harness.mjs';
import { startFakeServices } from '../e2e/fakeServices.mjs';
import { readFileSync } from 'node:fs';

const ROUNDS = Number(process.argv[2] ?? 5);
const ids = [...readFileSync(new URL('../src/widgets/catalogue.ts', import.meta.url), 'utf8').matchAll(/^  \['([^']+)'/gm)].map((m) => m[1]);
const components = [...readFileSync(new URL('../src/widgets/registry.ts', import.meta.url), 'utf8').matchAll(/^  (\w+): \(\) => import/gm)].map((m) => m[1]);
if (ids.length !== 55 || components.length !== 49) throw new Error(`catalogue ${ids.length}, components ${components.length}`);

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

function widgets(installed) {
  return JSON.stringify({ state: { installedWidgets: installed, enabledWidgets: installed, favoriteWidgets: [], board: [], widgetData: {} }, version: 0 });
}

async function openHub(installed) {
  const fake = await startFakeServices();
  const app = await openApp({ viewport: { width: 1280, height: 900 }, storage: { ...authenticatedStorage(), 'vesk-widgets': widgets(installed) }, shell: { app_status: { value: { initialized: true } } }, services: fake });
  try {
    await app.page.locator('.vk-shell').waitFor();
    const figures = await app.page.evaluate(
      async ({ expected, names }) => {
        const moduleRequests = [];
        const pattern = new RegExp(`/assets/(${names.join('|')})-[^/]*\\.js$`);
        new PerformanceObserver((list) => {
          for (const e of list.getEntries()) if (pattern.test(e.name)) moduleRequests.push(e.startTime);
        }).observe({ type: 'resource', buffered: false });
        const hubButton = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Hub');
        const frame = () => new Promise((ok) => requestAnimationFrame(() => ok(performance.now())));
        const t0 = performance.now();
        hubButton.click();
        let firstFrame = null;
        let firstCards = null;
        let lastPlaceholderFrame = null;
        let allCards = null;
        for (;;) {
          const now = await frame();
          const screen = document.querySelector('[data-screen="hub-home"]');
          if (screen && firstFrame === null) firstFrame = now - t0;
          // The first frame past the placeholders: the cards (or the empty state) are drawn.
          if (screen && firstCards === null && !document.querySelector('[data-hub-loading]')) firstCards = now - t0;
          // The last frame still showing the hub's placeholders: cards have not mounted yet.
          if (screen && document.querySelector('[data-hub-loading]')) lastPlaceholderFrame = now;
          const cards = document.querySelectorAll('[data-hub-card]').length;
          const done = expected === 0 ? screen && document.body.textContent.includes('No widgets installed') : cards === expected && !document.querySelector('[data-card-loading]');
          if (done) {
            allCards = now - t0;
            break;
          }
          if (now - t0 > 60_000) throw new Error(`stuck at ${cards} cards`);
        }
        await new Promise((ok) => setTimeout(ok, 200)); // resource entries are delivered asynchronously
        const early = moduleRequests.filter((t) => lastPlaceholderFrame !== null && t < lastPlaceholderFrame).length;
        return { firstFrame, firstCards, allCards, early, modules: moduleRequests.length };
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

const empty = [];
const full = [];
for (let i = 0; i < ROUNDS; i += 1) {
  empty.push(await openHub([]));
  full.push(await openHub(ids));
}
const f = (x) => x.toFixed(1);
const emptyFirst = median(empty.map((r) => r.firstFrame));
const fullFirst = median(full.map((r) => r.firstFrame));
console.log(`rounds: ${ROUNDS}`);
console.log(`first frame, empty hub: ${f(emptyFirst)} ms`);
console.log(`first frame, 55 widgets: ${f(fullFirst)} ms`);
console.log(`ratio (goal <= 1.2): ${(fullFirst / emptyFirst).toFixed(2)}`);
const emptyCards = median(empty.map((r) => r.firstCards));
const fullCards = median(full.map((r) => r.firstCards));
const emptyAll = median(empty.map((r) => r.allCards));
const fullAll = median(full.map((r) => r.allCards));
console.log(`first frame with cards, empty hub: ${f(emptyCards)} ms; 55 widgets: ${f(fullCards)} ms; ratio (goal <= 1.2): ${(fullCards / emptyCards).toFixed(2)}`);
console.log(`all cards painted, empty hub: ${f(emptyAll)} ms; 55 widgets: ${f(fullAll)} ms; ratio (goal <= 1.5): ${(fullAll / emptyAll).toFixed(2)}`);
console.log(`every card past its placeholder, 55 widgets: ${f(median(full.map((r) => r.allCards)))} ms (empty state: ${f(median(empty.map((r) => r.allCards)))} ms)`);
console.log(`widget modules fetched: ${full[0].modules}; requested while the hub's placeholders still showed: ${Math.max(...full.map((r) => r.early))}`);
