// The relay session as a user meets it when the relay is not there: a relay saved before it is
// up is tried again until it answers, with the reason in the relay section meanwhile; a message
// that reaches a closed app by the sync is acknowledged "delivered" when it opens, before the
// chat is read.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:net';
import { Wallet } from 'ethers';
import { launchTestRelay } from '../../tools/test-relay/launch.mjs';
import { openApp, unlockWithPin } from './harness.mjs';
import { eventually, recordStatuses, startTestRelay } from './testRelay.mjs';

let relay;
before(async () => {
  relay = await startTestRelay();
});
after(() => relay.stop());

function userOf(name, key, relayUrl) {
  return {
    shell: { load_wallet_key: { value: key.privateKey.slice(2) } },
    storage: {
      'vesk-auth': JSON.stringify({ state: { flowState: 'authenticated', userName: name, walletAddress: key.address }, version: 0 }),
      'vesk-settings': JSON.stringify({ state: { relayServerUrl: relayUrl }, version: 0 }),
    },
  };
}

/** A loopback port nothing listens on (taken and let go). */
async function freePort() {
  const server = createServer();
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const { port } = server.address();
  await new Promise((ok) => server.close(ok));
  return port;
}

const connected = (page) => page.locator('.vesk-relay-status[data-status="connected"]').count();

test('a relay saved before it is up is tried again until it answers; the relay section says why meanwhile', async () => {
  await relay.control('reset', {});
  const port = await freePort();
  const later = `ws://127.0.0.1:${port}`;
  const app = await openApp({ ...userOf('Ada', Wallet.createRandom(), relay.wsUrl), allowOrigins: [relay.httpUrl, `http://127.0.0.1:${port}`] });
  const { page } = app;
  let second;
  try {
    await eventually(async () => (await connected(page)) === 1);
    await page.getByRole('button', { name: 'Settings', exact: true }).click();
    const section = page.getByRole('region', { name: 'RELAY' });
    await section.getByRole('textbox', { name: 'Relay server URL' }).fill(later);
    await section.getByRole('button', { name: 'Save', exact: true }).click();
    await section
      .getByTestId('relay-failure')
      .getByText(`Could not sign in to the relay: the relay at http://127.0.0.1:${port} did not answer. Trying again…`)
      .waitFor();
    await section.getByRole('status').getByText('Saved. Not connected.').waitFor();

    second = await launchTestRelay(['--port', String(port)]);
    await section.getByText('Status: connected').waitFor({ timeout: 40_000 });
    await section.getByRole('status').getByText('Saved. Connected.').waitFor();
    assert.equal(await section.getByTestId('relay-failure').count(), 0);
    const stats = await second.control('stats');
    assert.equal(stats.requests['POST /api/devices/register'], 1);
    assert.equal(stats.sockets.filter((s) => !s.probe && s.deviceId).length, 1);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
    await second?.stop();
  }
});

test('a message that reaches a closed app by the sync is delivered when the app opens, and read when the chat is', async () => {
  await relay.control('reset', {});
  const keys = [Wallet.createRandom(), Wallet.createRandom()];
  const apps = [];
  try {
    for (const [i, name] of ['Ada', 'Bea'].entries()) {
      apps.push(await openApp({ ...userOf(name, keys[i], relay.wsUrl), allowOrigins: [relay.httpUrl] }));
    }
    const [ada, bea] = apps;
    for (const app of apps) await eventually(async () => (await connected(app.page)) === 1);
    await ada.page.evaluate(recordStatuses);
    const [adaAddress, beaAddress] = keys.map((k) => k.address.toLowerCase());
    await ada.page.getByRole('button', { name: /^\+? ?New Chat$/ }).first().click();
    await ada.page.getByPlaceholder('Wallet address, name.qiv, or VESK-PAIR:…').fill(beaAddress);
    await ada.page.getByRole('button', { name: 'Link Chat' }).click();
    const adaName = `Wallet ${adaAddress.slice(0, 6)}...${adaAddress.slice(-4)}`;
    await bea.page.getByRole('button', { name: new RegExp(`^${adaName}, 1 unread`) }).waitFor();

    // Bea closes the app (its tab; the profile and its stores stay); Ada writes meanwhile: one tick.
    const appUrl = bea.page.url();
    await bea.page.close();
    await eventually(async () => {
      const stats = await relay.control('stats');
      const beaDevices = new Set(stats.devices.filter((d) => d.wallet === beaAddress).map((d) => d.deviceId));
      return !stats.sockets.some((s) => beaDevices.has(s.deviceId));
    });
    const field = ada.page.getByRole('textbox', { name: 'Message' });
    await field.fill('while you were away');
    await field.press('Enter');
    const icon = ada.page.locator('[data-message-id]', { hasText: 'while you were away' }).locator('.vesk-delivery-icon');
    await eventually(async () => (await icon.getAttribute('data-status')) === 'sent');

    // Bea opens the app again and stays on the list: the sync brings it, and Ada sees it delivered.
    const reopened = await bea.context.newPage();
    reopened.on('pageerror', (e) => bea.errors.push(String(e)));
    await reopened.goto(appUrl);
    await unlockWithPin(reopened);
    await reopened.getByRole('button', { name: new RegExp(`^${adaName}, 2 unread`) }).waitFor();
    await eventually(async () => (await icon.getAttribute('data-status')) === 'delivered');
    await reopened.getByRole('button', { name: new RegExp(`^${adaName}`) }).click();
    await reopened.locator('.vesk-msg-text', { hasText: 'while you were away' }).waitFor();
    await eventually(async () => (await icon.getAttribute('data-status')) === 'read');
    const seen = await ada.page.evaluate(() => window.__statuses['while you were away']);
    assert.deepEqual(seen.filter((s) => s !== 'pending'), ['sent', 'delivered', 'read']);
    for (const app of apps) assert.deepEqual(app.errors, []);
  } finally {
    for (const app of apps) await app.close();
  }
});
