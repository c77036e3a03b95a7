// The widgets on outside data, each at medium in the hub: once with every service answering,
// once with every service failing. Every origin goes to the loopback fake; nothing reaches a
// widget's error boundary.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { authenticatedStorage, openApp } from './harness.mjs';
import { startFakeServices } from './fakeServices.mjs';
import { ACCOUNT_STORAGE, WALLET, WIDGET_SERVICES, serveWidgetFixtures } from './widgetFixtures.mjs';

const IDS = Object.keys(WIDGET_SERVICES);

// id → [text with data, text with its service failing]; the sample widgets show the same.
const EXPECTED = {
  'price-ticker': ['$91,235', 'no prices yet · retrying'],
  'hyperliquid-dashboard': ['BTC-PERP', 'OFFLINE'],
  'gas-tracker': ['Average gas levels', 'no signal · retrying'],
  'market-sentiment': ['Greed', 'HTTP 500'],
  dex_volume: ['$2.48B', 'retrying in 2m'],
  'weather-brief': ['NEW YORK', 'no signal'],
  'rss-reader': ['hn story 1', 'no feed answered'],
  'gmail-inbox': ['Engine notes', 'HTTP 500'],
  'google-calendar': ['Conference day', 'HTTP 500'],
  'google-drive': ['Budget 2027', 'HTTP 500'],
  'github-feed': ['opened PR #42: Faster parser', 'HTTP 500'],
  'ci-status': ['Change 11 on ada/engine', 'ada/engine: HTTP 500'],
  portfolio: ['$41.7K', '$41.7K'],
  'defi-positions': ['Compound', 'Compound'],
  'whale-alerts': ['Threshold', 'Threshold'],
  'on-chain-alerts': ['1.500 ETH', 'error · HTTP 500'],
  'x-feed': ['Perp Desk', 'Perp Desk'],
};

function hubStorage() {
  const base = authenticatedStorage();
  const auth = JSON.parse(base['vesk-auth']);
  auth.state.walletAddress = WALLET;
  return {
    ...base,
    'vesk-auth': JSON.stringify(auth),
    ...ACCOUNT_STORAGE,
    'vesk-widgets': JSON.stringify({ state: { installedWidgets: IDS, enabledWidgets: [], favoriteWidgets: [], board: [], widgetData: {} }, version: 0 }),
  };
}

async function withAllWidgets(failing, body) {
  const fake = await startFakeServices();
  serveWidgetFixtures(fake);
  if (failing) for (const service of new Set(Object.values(WIDGET_SERVICES).flat())) fake.set(service, { status: 500 });
  const app = await openApp({ viewport: { width: 1400, height: 900 }, storage: hubStorage(), shell: { app_status: { value: { initialized: true } } }, services: fake });
  try {
    await app.page.locator('.vk-shell').waitFor();
    await app.page.getByRole('button', { name: 'Hub', exact: true }).click();
    await body(app.page, fake);
    assert.equal(await app.page.getByText('Widget crashed').count(), 0);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
    await fake.close();
  }
}

const card = (page, id) => page.locator(`[data-hub-card="${id}"]`);

test('each outside-data widget shows its service’s answer at medium', () =>
  withAllWidgets(false, async (page, fake) => {
    for (const id of IDS) await card(page, id).getByText(EXPECTED[id][0], { exact: false }).first().waitFor();
    assert.equal(await card(page, 'hyperliquid-dashboard').getByTestId('hl-badge').innerText(), 'LIVE');
    // Each asked service was asked; the sample widgets asked nothing of their own.
    const asked = new Set(fake.requests.map((r) => r.service));
    for (const service of new Set(Object.values(WIDGET_SERVICES).flat())) {
      if (service === 'newsHackerNews' || service === 'newsTechCrunch' || service === 'google') continue; // reached through the proxy
      assert.ok(asked.has(service), `${service} was not asked`);
    }
    // The feeds and the calendar were read through the proxy, which answered, so never directly.
    assert.ok(!asked.has('newsHackerNews') && !asked.has('newsTechCrunch') && !asked.has('google'));
  }));

test('each outside-data widget shows its failure form when its service fails, inside the card', () =>
  withAllWidgets(true, async (page, fake) => {
    for (const id of IDS) await card(page, id).getByText(EXPECTED[id][1], { exact: false }).first().waitFor();
    assert.equal(await card(page, 'hyperliquid-dashboard').getByTestId('hl-badge').innerText(), 'OFFLINE');
    await card(page, 'weather-brief').getByRole('button', { name: 'retry' }).waitFor();
    // After the proxy failed, the feeds and the calendar were tried at their own addresses.
    const asked = new Set(fake.requests.map((r) => r.service));
    for (const service of ['newsHackerNews', 'newsTechCrunch', 'google']) assert.ok(asked.has(service), `${service} was not tried`);
  }));

test('services that do not answer: the feeds, the calendar and the model list end their wait with a failure and a retry', async () => {
  const fake = await startFakeServices();
  serveWidgetFixtures(fake);
  // Answers come only well after each widget's bound (30 s for a feed or calendar over both of
  // its routes, 10 s for the model list), so a widget that waits them out shows data, not its failure.
  for (const service of ['corsProxy', 'newsHackerNews', 'newsTechCrunch', 'google']) fake.set(service, { delayMs: 45_000 });
  fake.set('llm', { delayMs: 25_000 });
  const ids = ['rss-reader', 'google-calendar', 'model-status'];
  const storage = { ...hubStorage(), 'vesk-widgets': JSON.stringify({ state: { installedWidgets: ids, enabledWidgets: [], favoriteWidgets: [], board: [] }, version: 0 }) };
  const app = await openApp({ viewport: { width: 1400, height: 900 }, storage, shell: { app_status: { value: { initialized: true } } }, services: fake });
  try {
    await app.page.getByRole('button', { name: 'Hub', exact: true }).click();
    const { page } = app;
    await card(page, 'model-status').getByText('Ollama offline').waitFor({ timeout: 20_000 });
    await card(page, 'model-status').getByRole('button', { name: 'Retry' }).waitFor();
    await card(page, 'rss-reader').getByText('no feed answered').waitFor({ timeout: 40_000 });
    await card(page, 'rss-reader').getByRole('button', { name: 'Retry' }).waitFor();
    assert.equal(await card(page, 'rss-reader').getByText('loading…').count(), 0);
    await card(page, 'google-calendar').getByText('The request timed out', { exact: false }).waitFor({ timeout: 5_000 });
    await card(page, 'google-calendar').getByRole('button', { name: /refresh/i }).waitFor();
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
    await fake.close();
  }
});
