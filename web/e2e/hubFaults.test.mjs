// The hub as a user meets it when something goes wrong: a widget that fails stays inside its card,
// a damaged widget store opens the screens anyway, and a busy card never moves the hub.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { authenticatedStorage, openApp } from './harness.mjs';
import { startFakeServices } from './fakeServices.mjs';
import { serveWidgetFixtures } from './widgetFixtures.mjs';
import { readFileSync } from 'node:fs';

// The catalogue's ids, in order, read from its source (a TypeScript module Node does not load).
const CATALOGUE_IDS = [...readFileSync(new URL('../src/widgets/catalogue.ts', import.meta.url), 'utf8').matchAll(/^  \['([a-z_-]+)', '/gm)].map((m) => m[1]);

const SIGNED_IN = { app_status: { value: { initialized: true } } };

const widgetStore = (state) => JSON.stringify({ state: { installedWidgets: [], enabledWidgets: [], favoriteWidgets: [], board: [], widgetData: {}, ...state }, version: 0 });

async function withHub({ storage, viewport = { width: 1180, height: 780 }, routes }, body) {
  const fake = await startFakeServices();
  serveWidgetFixtures(fake);
  const app = await openApp({ viewport, storage: { ...authenticatedStorage(), ...storage }, shell: SIGNED_IN, services: fake });
  try {
    if (routes) await routes(app, fake);
    await app.page.locator('.vk-shell').waitFor();
    await app.page.getByRole('button', { name: 'Hub', exact: true }).click();
    await body(app.page, fake, app);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
    await fake.close();
  }
}

test('a widget that fails stays in its card with Retry; a week-long index of 160,000 days draws', () => {
  let failures = 1;
  return withHub(
    {
      storage: { 'vesk-widgets': widgetStore({ installedWidgets: ['calculator', 'market-sentiment', 'quick-notes'] }) },
      routes: async (app, fake) => {
        await app.context.route(/\/assets\/widgets-planning-[^/]*\.js$/, (route) => (failures-- > 0 ? route.abort('failed') : route.continue()));
        const data = Array.from({ length: 160_000 }, (_, i) => ({ value: String(30 + (i % 50)), value_classification: 'x', timestamp: String(1_700_000_000 - i * 86_400) }));
        fake.serve('fearGreed', '/fng/', { body: { data } });
      },
    },
    async (page) => {
      const calculator = page.locator('[data-hub-card="calculator"]');
      await calculator.getByText('Widget crashed').waitFor();
      // The rest of the hub works: the other cards draw, the search answers.
      await page.locator('[data-hub-card="market-sentiment"] [data-testid="sentiment-value"]').filter({ hasText: /^30$/ }).waitFor();
      await page.locator('[data-hub-card="quick-notes"]').getByTitle('New note').waitFor();
      assert.equal(await page.getByText(/Something broke/).count(), 0);
      await page.getByPlaceholder('Search widgets…').fill('notes');
      await page.locator('[data-hub-card="calculator"]').waitFor({ state: 'hidden' });
      await page.getByPlaceholder('Search widgets…').fill('');
      await calculator.getByRole('button', { name: 'Retry' }).click();
      await calculator.getByRole('button', { name: '7', exact: true }).waitFor();
      assert.equal(await page.locator('[data-hub-runtime]').count(), 0);
    },
  );
});

test('a widget store of the wrong shape opens the hub and a chat thread all the same', () =>
  withHub(
    { storage: { 'vesk-widgets': JSON.stringify({ state: { installedWidgets: 'calculator', enabledWidgets: null, favoriteWidgets: 7, board: {} }, version: 0 }) } },
    async (page) => {
      await page.getByText('No widgets installed').waitFor();
      assert.match(await page.locator('header').filter({ hasText: 'installed' }).innerText(), /0 installed[\s\S]*0 enabled/);
      await page.getByRole('button', { name: /^Chats/ }).first().click();
      await page.locator('[data-chat-id]').first().click();
      await page.getByText('No widgets pinned').waitFor();
      assert.equal(await page.getByText(/Something broke/).count(), 0);
    },
  ));

test('the hub stays where the user put it: a dev console logging, a search typed and cleared', () => {
  const ids = CATALOGUE_IDS;
  assert.equal(ids.length, 55);
  const mid = ids.indexOf('dev-console');
  assert.ok(mid > 20); // far down the hub
  return withHub({ storage: { 'vesk-widgets': widgetStore({ installedWidgets: ids }) }, viewport: { width: 1440, height: 900 } }, async (page) => {
    const hub = page.locator('[data-screen="hub-home"]');
    await page.locator('[data-hub-card="dev-console"] [data-console-list]').waitFor();
    await page.locator('[data-hub-card="calculator"]').waitFor();
    await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))));
    assert.equal(await hub.evaluate((el) => el.scrollTop), 0);
    await page.getByPlaceholder('Search widgets…').click();
    await page.evaluate(() => {
      for (let i = 0; i < 20; i += 1) console.log('line', i);
    });
    await page.locator('[data-hub-card="dev-console"] [data-entry]').filter({ hasText: 'line 19' }).waitFor();
    await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))));
    assert.equal(await hub.evaluate((el) => el.scrollTop), 0);
    // Its own list follows the newest line (once the console has drawn and scrolled it).
    await page.waitForFunction(() => {
      const el = document.querySelector('[data-hub-card="dev-console"] [data-console-list]');
      return !!el && (el.scrollHeight <= el.clientHeight || el.scrollTop > 0);
    });
    assert.equal(await hub.evaluate((el) => el.scrollTop), 0);

    // Typing a filter and clearing it asks no outside service again (a remounted card would, at once).
    await page.evaluate(() => {
      window.__asked = [];
      const plain = window.fetch;
      window.fetch = (input, init) => (window.__asked.push(String(input instanceof Request ? input.url : input)), plain(input, init));
    });
    const search = page.getByPlaceholder('Search widgets…');
    for (const q of ['c', 'ca', 'cal', 'ca', 'c', '']) await search.fill(q);
    await page.locator('[data-hub-card="weather-brief"]').waitFor();
    await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(ok, 0)))));
    // Only widgets on their own short schedule may ask meanwhile (clipboard, network figures).
    const asked = await page.evaluate(() => window.__asked);
    assert.ok(asked.length < 3, asked.join(' '));
  });
});

test("the hub's badges never cover the status badge of a widget that draws its own header", () =>
  withHub({ storage: { 'vesk-widgets': widgetStore({ installedWidgets: ['hyperliquid-dashboard', 'x-feed', 'portfolio'] }) } }, async (page, fake) => {
    fake.set('perpExchange', { status: 500 });
    const hl = page.locator('[data-hub-card="hyperliquid-dashboard"]');
    await hl.getByTestId('hl-badge').filter({ hasText: 'OFFLINE' }).waitFor();
    const x = page.locator('[data-hub-card="x-feed"]');
    await x.getByText('SIM', { exact: true }).waitFor();
    for (const [card, badge] of [[hl, hl.getByTestId('hl-badge')], [x, x.getByText('SIM', { exact: true })]]) {
      await card.hover(); // the hover shows the whole cluster: star, pin, tier badge, grip
      const own = await badge.boundingBox();
      const cluster = await card.locator('button[aria-label="Add to favorites"]').locator('..').boundingBox();
      const apart = own.y >= cluster.y + cluster.height || own.x + own.width <= cluster.x;
      assert.ok(apart, `${JSON.stringify(own)} under ${JSON.stringify(cluster)}`);
    }
    // A card of sample figures says so instead of "Live".
    assert.equal(await page.locator('[data-hub-card="portfolio"] [data-tier-badge="sample"]').innerText(), 'SAMPLE');
  }));
