// Widgets on local data in Chromium: a voice memo recorded from the fake microphone and played,
// the call check against the test relay, the model list from the fake LLM server, the quick
// action that opens the command palette, and saved lists that keep an entry they cannot read.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { Wallet } from 'ethers';
import { authenticatedStorage, openApp, unlockWithPin } from './harness.mjs';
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
    const iceRow = card.locator('[data-row="ICE"] [data-value]');
    // The check made before the relay login finished is made again with its token.
    await eventually(async () => (await badge.textContent()) === 'ICE blocked' && (await iceRow.textContent()) === 'No servers', {
      timeout: 20_000,
    });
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

test('a vault, notes and a board with one odd entry each keep every entry across reloads and edits', async () => {
  const vault = [
    { id: 't1', service: 'Mail', secret: 'JBSWY3DPEHPK3PXP' },
    { id: 't2', service: 'Bank', secret: 'GEZDGNBVGY3TQOJQ' },
    { id: 't3', service: 'Old', secret: null },
  ];
  const notes = [{ id: 'n1', text: 'my long note', updatedAt: 1 }, { id: 'n2', text: 'second', updatedAt: '2026-01-01' }];
  const board = { todo: [{ id: 'c1', title: 'keep me' }], doing: [{ id: 'c2', title: 'and me', extra: 1 }], done: [{ id: 'c3' }] };
  const seeded = {
    'vesk-widget-totp-totp-vault': JSON.stringify(vault),
    'vesk-quicknotes-quick-notes': JSON.stringify(notes),
    'vesk-widget-kanban-kanban-board': JSON.stringify(board),
  };
  const ids = ['totp-vault', 'quick-notes', 'kanban-board'];
  const app = await openHub({ storage: seeded }, ids);
  const { page } = app;
  const stored = () => page.evaluate((keys) => Object.fromEntries(keys.flatMap((k) => [[k, localStorage.getItem(k)], [`${k}:set-aside`, localStorage.getItem(`${k}:set-aside`)]])), Object.keys(seeded));
  const card = (id) => page.locator(`[data-hub-card="${id}"]`);
  const shown = async () => {
    await card('totp-vault').getByText('Bank').waitFor();
    await card('totp-vault').getByText('Mail').waitFor();
    await card('quick-notes').getByText('my long note').waitFor();
    await card('kanban-board').getByText('and me').waitFor();
    await card('kanban-board').getByText('keep me').waitFor();
    for (const id of ids) assert.match(await card(id).getByRole('note').textContent(), /^1 saved entry could not be read and is kept aside, unchanged\.$/);
  };
  try {
    await shown();
    const mounted = await stored();
    for (const [key, raw] of Object.entries(seeded)) assert.equal(mounted[key], raw, `${key} as stored`);
    assert.deepEqual(JSON.parse(mounted['vesk-widget-totp-totp-vault:set-aside']).map((e) => e.value), [vault[2]]);
    assert.deepEqual(JSON.parse(mounted['vesk-quicknotes-quick-notes:set-aside']).map((e) => e.value), [notes[1]]);
    assert.deepEqual(JSON.parse(mounted['vesk-widget-kanban-kanban-board:set-aside']).map((e) => e.value), [{ done: { id: 'c3' } }]);

    // An edit writes the readable entries; the odd one stays aside, once.
    await card('quick-notes').getByTitle('New note').click();
    await card('quick-notes').getByText('← Back').click();
    await page.reload();
    await unlockWithPin(page);
    await page.getByRole('button', { name: 'Hub', exact: true }).click();
    await shown();
    const edited = await stored();
    assert.equal(JSON.parse(edited['vesk-quicknotes-quick-notes']).length, 2);
    assert.equal(edited['vesk-widget-totp-totp-vault'], seeded['vesk-widget-totp-totp-vault']);
    for (const key of Object.keys(seeded)) assert.equal(JSON.parse(edited[`${key}:set-aside`]).length, 1, `${key} set aside once`);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});
