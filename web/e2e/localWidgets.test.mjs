// Widgets on local data in Chromium: a voice memo recorded from the fake microphone and played,
// the call check against the test relay, the model list from the fake LLM server, and the
// quick action that opens the command palette.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { Wallet } from 'ethers';
import { authenticatedStorage, openApp } from './harness.mjs';
import { startFakeServices } from './fakeServices.mjs';
import { eventually, startTestRelay } from './testRelay.mjs';

const SHELL = { app_status: { value: { initialized: true, locked: false } }, load_wallet_key: { value: null }, lock_app: { value: true } };
const FIXED = { media: true, locale: 'en-US', timezoneId: 'UTC' };

const installed = (ids) => JSON.stringify({ state: { installedWidgets: ids, enabledWidgets: [], favoriteWidgets: [], board: [] }, version: 0 });

async function openHub(options, ids) {
  const app = await openApp({ ...FIXED, shell: SHELL, ...options, storage: { ...authenticatedStorage(), 'vesk-widgets': installed(ids), ...options.storage } });
  await app.page.getByRole('button', { name: 'Hub', exact: true }).click();
  for (const id of ids) await app.page.locator(`[data-hub-card="${id}"]`).waitFor();
  return app;
}

async function withHub(options, ids, body) {
  const app = await openHub(options, ids);
  try {
    await body(app);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
}

test('a voice memo is recorded from the microphone, listed, stored with its recording and played', () =>
  withHub({}, ['voice-memos'], async ({ page }) => {
    const card = page.locator('[data-hub-card="voice-memos"]');
    await card.getByTitle('Start recording').click();
    await card.getByTitle('Stop recording').waitFor();
    // The analyser draws the fake microphone's beep before the recording is stopped.
    await page.waitForFunction(() => [...document.querySelectorAll('[data-hub-card="voice-memos"] rect')].some((r) => Number(r.getAttribute('height')) > 0));
    await card.getByTitle('Stop recording').click();
    await card.getByText('Recording 1').waitFor();
    const stored = await page.evaluate(async () => {
      const list = JSON.parse(localStorage.getItem('vesk-widget-voicememos-voice-memos'));
      const db = await new Promise((ok, fail) => {
        const r = indexedDB.open('vesk-voice-memos', 1);
        r.onsuccess = () => ok(r.result);
        r.onerror = () => fail(r.error);
      });
      const blob = await new Promise((ok) => {
        const r = db.transaction('blobs').objectStore('blobs').get(list[0].id);
        r.onsuccess = () => ok(r.result);
      });
      db.close();
      return { count: list.length, id: list[0].id, type: blob?.type, size: blob?.size ?? 0 };
    });
    assert.equal(stored.count, 1);
    assert.match(stored.id, /^memo-\d+$/);
    assert.equal(stored.type, 'audio/webm');
    assert.ok(stored.size > 0);
    await card.getByRole('button', { name: 'Play Recording 1' }).click();
    await card.getByRole('button', { name: 'Stop Recording 1' }).waitFor();
    // It plays to its end and the button turns back.
    await card.getByRole('button', { name: 'Play Recording 1' }).waitFor({ timeout: 15_000 });
  }));

test('the model list comes from the local LLM server, whatever the back end is told', async () => {
  const fake = await startFakeServices();
  fake.serve('llm', '/api/tags', { body: { models: [{ name: 'llama3.2:3b', size: 2_019_393_189, digest: 'a', modified_at: '2026-01-01T00:00:00Z', details: { parameter_size: '3.2B' } }] } });
  fake.serve('llm', '/api/ps', { body: { models: [{ name: 'llama3.2:3b' }] } });
  fake.serve('llm', '/api/generate', { body: { response: 'Hello there, friend, hello!', eval_count: 9 } });
  try {
    await withHub({ services: fake }, ['model-status'], async ({ page }) => {
      const card = page.locator('[data-hub-card="model-status"]');
      await card.getByText('llama3.2:3b').waitFor();
      assert.equal(await card.getByText('1 loaded').count(), 1);
      await card.getByText('llama3.2:3b').click();
      await card.getByText(/^9t · \d+ms$/).waitFor();
      const generate = fake.requests.find((r) => r.path === '/api/generate');
      assert.equal(generate.service, 'llm');
    });
  } finally {
    await fake.close();
  }
});

test('"Search" in the quick actions opens the command palette', () =>
  withHub({}, ['quick-actions'], async ({ page }) => {
    await page.locator('[data-hub-card="quick-actions"]').getByText('Search', { exact: true }).click();
    await page.getByRole('dialog', { name: 'Command palette' }).waitFor();
  }));

let relay;
before(async () => {
  relay = await startTestRelay();
});
after(() => relay.stop());

test('the call check against the test relay: ICE blocked, then Partial with one STUN server', async () => {
  await relay.control('reset', {});
  const key = Wallet.createRandom();
  const auth = JSON.parse(authenticatedStorage()['vesk-auth']);
  auth.state.walletAddress = key.address;
  const storage = {
    'vesk-auth': JSON.stringify(auth),
    'vesk-settings': JSON.stringify({ state: { relayServerUrl: relay.wsUrl }, version: 0 }),
  };
  await withHub({ shell: { ...SHELL, load_wallet_key: { value: key.privateKey.slice(2) } }, storage, allowOrigins: [relay.httpUrl] }, ['call-readiness'], async ({ page }) => {
    const card = page.locator('[data-hub-card="call-readiness"]');
    const badge = card.locator('[data-badge]');
    await eventually(async () => (await badge.textContent()) === 'ICE blocked', { timeout: 20_000 });
    assert.equal(await card.locator('[data-row="ICE"] [data-value]').textContent(), 'No servers');
    assert.equal(await card.locator('[data-origin]').textContent(), relay.httpUrl);
    await relay.control('ice-servers', { iceServers: [{ urls: 'stun:127.0.0.1:3478' }] });
    await card.getByRole('button', { name: 'Refresh call readiness' }).click();
    await eventually(async () => (await badge.textContent()) === 'Partial');
    assert.equal(await card.locator('[data-row="ICE"] [data-value]').textContent(), 'STUN 1');
    assert.match(await card.locator('[data-row="Mic"] [data-value]').textContent(), /^[1-9]\d* inputs? \/ granted$/);
    const stats = await relay.control('stats');
    assert.ok(stats.requests['GET /api/webrtc/ice-servers'] >= 2);
  });
});

test('the call check without a relay session asks for sign-in', () =>
  withHub({}, ['call-readiness'], async ({ page }) => {
    const card = page.locator('[data-hub-card="call-readiness"]');
    await card.getByText('Missing relay token').waitFor();
    assert.equal(await card.locator('[data-badge]').textContent(), 'Auth needed');
  }));
