// Onboarding and the relay session in Chromium, with the fake shell and the loopback test relay.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, pressPin, shellCalls, storedChats } from './harness.mjs';
import { eventually, startPeer, startTestRelay } from './testRelay.mjs';

let relay;
before(async () => {
  relay = await startTestRelay();
});
after(() => relay.stop());

const settingsFor = (url) => JSON.stringify({ state: { relayServerUrl: url }, version: 0 });
const relayStatus = (page) => page.locator('.vk-rail__brand').getAttribute('title');

test('register with a new wallet; after a restart the stored key logs in to the relay', async () => {
  await relay.control('reset', {});
  const first = await openApp({
    shell: {
      bootstrap_app: { value: { userId: 'u1', username: 'local', deviceId: 'd1' } },
      store_wallet_key: { value: true },
      load_wallet_key: { value: null },
    },
    storage: { 'vesk-settings': settingsFor(relay.wsUrl) },
    allowOrigins: [relay.httpUrl],
  });
  let stored;
  let address;
  try {
    const { page } = first;
    await page.getByRole('button', { name: 'Get Started' }).click();
    await page.getByPlaceholder('e.g. Nightjar').fill('Ada');
    await page.getByRole('button', { name: 'Continue' }).click();
    await page.getByRole('heading', { name: 'Create a PIN' }).waitFor();
    await pressPin(page, '1357');
    await page.getByRole('heading', { name: 'Confirm your PIN' }).waitFor();
    await pressPin(page, '1357');
    await page.getByRole('heading', { name: 'Set Up Your Wallet' }).waitFor();
    await page.getByRole('button', { name: 'Generate New Wallet' }).click();
    await page.getByAltText('Wallet QR').waitFor();
    address = await page.getByTestId('wallet-address').textContent();
    await page.getByRole('button', { name: 'Reveal Recovery Phrase (save it!)' }).click();
    assert.equal(await page.getByTestId('recovery-phrase').locator('li').count(), 12);
    await page.getByRole('button', { name: 'Continue' }).click();
    await page.getByText('You’re all set!').waitFor();
    await page.locator('.vk-rail').waitFor();

    const calls = await shellCalls(page);
    const bootstrap = calls.filter((c) => c.cmd === 'bootstrap_app').map((c) => c.args);
    assert.deepEqual(bootstrap, [{ username: 'local', pin: '1357', deviceName: 'vesk-desktop' }]);
    const [keep] = calls.filter((c) => c.cmd === 'store_wallet_key');
    assert.match(keep.args.privateKeyHex, /^[0-9a-f]{64}$/);
    // No key in the back end yet at this start: no login was tried.
    assert.equal(await relayStatus(page), 'Relay: disconnected');
    assert.equal((await relay.control('stats')).requests['POST /api/wallet/challenge'], undefined);
    stored = await page.evaluate(() => ({ ...localStorage }));
    assert.equal(stored.vesk_device_alias, 'local');
    assert.deepEqual(first.errors, []);
    stored.key = keep.args.privateKeyHex;
  } finally {
    await first.close();
  }

  const { key, ...storage } = stored;
  const second = await openApp({
    shell: { load_wallet_key: { value: key } },
    storage,
    allowOrigins: [relay.httpUrl],
  });
  try {
    await eventually(async () => (await relayStatus(second.page)) === 'Relay: connected');
    const stats = await relay.control('stats');
    assert.deepEqual(
      ['POST /api/wallet/challenge', 'POST /api/wallet/verify', 'POST /api/devices/register', 'WS /ws'].map((k) => stats.requests[k]),
      [1, 1, 1, 1],
    );
    assert.deepEqual(stats.devices.map((d) => [d.wallet, d.deviceName, d.platform]), [[address.toLowerCase(), 'local', 'desktop']]);
    assert.deepEqual(second.errors, []);
  } finally {
    await second.close();
  }
});

function signedIn(name, key) {
  return {
    'vesk-auth': JSON.stringify({ state: { flowState: 'authenticated', userName: name, walletAddress: key.address }, version: 0 }),
    'vesk-chats': JSON.stringify({
      state: {
        chats: [{ id: 'chat-shared', name: 'Shared', chatType: 'direct', pinned: false, unreadCount: 0 }],
        messages: {},
      },
      version: 0,
    }),
  };
}

test('two browsers on the relay: delivery with receipts, a dropped socket and the catch-up by sync', async () => {
  await relay.control('reset', {});
  const { Wallet } = await import('ethers');
  const keys = [Wallet.createRandom(), Wallet.createRandom()];
  const apps = [];
  try {
    for (const [i, name] of ['Ada', 'Bea'].entries()) {
      apps.push(
        await openApp({
          shell: { load_wallet_key: { value: keys[i].privateKey.slice(2) } },
          storage: { ...signedIn(name, keys[i]), 'vesk-settings': settingsFor(`${relay.wsUrl}/`) },
          allowOrigins: [relay.httpUrl],
        }),
      );
    }
    for (const app of apps) await eventually(async () => (await relayStatus(app.page)) === 'Relay: connected');
    await eventually(async () => (await relay.control('stats')).sockets.filter((s) => s.subs.includes('chat-shared')).length === 2);
    const devices = (await relay.control('stats')).devices.map((d) => d.deviceId);

    const peer = await startPeer(relay, 'chat-shared');
    // The new-message toaster stays quiet about the first change it sees in a chat.
    peer.say('p0', 'first');
    const stored = (app) => storedChats(app.page);
    for (const app of apps) await eventually(async () => (await stored(app)).includes('"p0"'));
    peer.say('p1', 'hello both');
    for (const app of apps) await app.page.getByText('Shared: hello both').waitFor();
    await eventually(() => peer.frames.filter((f) => f.type === 'receipt' && f.messageId === 'p1').length === 2);
    assert.deepEqual(peer.frames.filter((f) => f.type === 'receipt').map((f) => f.status), ['delivered', 'delivered', 'delivered', 'delivered']);

    // Bea's socket is dropped and her first reconnect refused; what is said meanwhile reaches
    // her through the sync on the next open, and she acknowledges it as Ada did her live copy.
    const [, bea] = apps;
    await relay.control('fail', { route: '/ws', status: 503, count: 1 });
    await relay.control('close-sockets', { deviceId: devices[1] });
    await eventually(async () => (await relayStatus(bea.page)) !== 'Relay: connected');
    peer.say('p2', 'while you were away');
    await apps[0].page.getByText('Shared: while you were away').waitFor();
    await eventually(async () => (await relayStatus(bea.page)) === 'Relay: connected', { timeout: 15_000 });
    await bea.page.getByText('Shared: while you were away').waitFor();
    const p2Receipts = () => peer.frames.filter((f) => f.type === 'receipt' && f.messageId === 'p2');
    await eventually(() => p2Receipts().length === 2);
    assert.deepEqual(p2Receipts().map((f) => f.status), ['delivered', 'delivered'], 'one receipt from each device');
    peer.close();
    for (const app of apps) assert.deepEqual(app.errors, []);
  } finally {
    for (const app of apps) await app.close();
  }
});
