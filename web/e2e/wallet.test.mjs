// The wallet and relay settings in Chromium: a name claimed on the test relay and paid from the
// wallet screen through the fake injected wallet; a second relay saved in settings.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { Wallet } from 'ethers';
import { startChain } from '../../tools/fake-chain/src/chain.js';
import { openApp } from './harness.mjs';
import { eventually, startTestRelay } from './testRelay.mjs';

const CHAIN_ID = 31337;
let relay;
let chain;
before(async () => {
  [relay, chain] = await Promise.all([startTestRelay(), startChain({ chainId: CHAIN_ID })]);
});
after(() => Promise.all([relay.stop(), chain.close()]));

const relayStatus = (page) => page.locator('.vk-rail__brand').getAttribute('title');

/** A signed-in user whose wallet key the fake shell hands out, pointed at `relayUrl`. */
function userOf(key, relayUrl) {
  return {
    shell: { load_wallet_key: { value: key.privateKey.slice(2) } },
    storage: {
      'vesk-auth': JSON.stringify({ state: { flowState: 'authenticated', userName: 'Ada', walletAddress: key.address }, version: 0 }),
      'vesk-settings': JSON.stringify({ state: { relayServerUrl: relayUrl }, version: 0 }),
    },
  };
}

async function openSettings(page) {
  await page.getByRole('button', { name: 'Settings', exact: true }).click();
  await page.getByTestId('settings-home').waitFor();
}

test('claim a name on the relay from the wallet screen and pay it 0.01 through the injected wallet', async () => {
  await relay.control('reset', {});
  await relay.control('qiv-config', { chainId: CHAIN_ID });
  const key = Wallet.createRandom();
  const app = await openApp({ ...userOf(key, relay.wsUrl), allowOrigins: [relay.httpUrl], wallet: { rpcUrl: chain.rpcUrl } });
  const { page } = app;
  try {
    await eventually(async () => (await relayStatus(page)) === 'Relay: connected');
    await openSettings(page);
    await page.getByTestId('status-Wallet').click();
    await page.getByTestId('wallet-screen').waitFor();
    await page.getByText('No .qiv names minted by this wallet yet.').waitFor();

    // By keyboard: type the name, Tab to "Claim / Mint", Enter.
    const nameInput = page.getByRole('textbox', { name: '.qiv name' });
    await nameInput.focus();
    await page.keyboard.type('E2E-Payee');
    await page.getByText('Available to claim: e2e-payee.qiv').waitFor();
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Claim / Mint');
    await page.keyboard.press('Enter');
    const short = `${key.address.toLowerCase().slice(0, 8)}...${key.address.toLowerCase().slice(-6)}`;
    await page.getByText(`e2e-payee.qiv minted to ${short}`).waitFor();
    await page.getByRole('button', { name: /e2e-payee\.qiv/ }).waitFor();

    await page.getByRole('textbox', { name: 'Recipient' }).fill('e2e-payee.qiv');
    await page.getByText(`e2e-payee.qiv -> ${short} via relay`).waitFor();
    await page.getByRole('textbox', { name: 'Amount' }).fill('0.01');
    await page.getByRole('button', { name: 'Send', exact: true }).click();
    const sent = page.getByTestId('send-result');
    await sent.getByText(/^Sent 0\.01 native token to e2e-payee\.qiv\. Tx 0x[0-9a-f]{8}\.\.\.$/).waitFor();
    assert.equal(chain.chain.balances.get(key.address.toLowerCase()), 10n ** 16n);
    assert.deepEqual(
      chain.chain.transfers.map((t) => [t.to, t.value]),
      [[key.address.toLowerCase(), '10000000000000000']],
    );
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('a second relay saved in settings: the session logs in and connects there', async () => {
  await relay.control('reset', {});
  const second = await startTestRelay();
  const key = Wallet.createRandom();
  const app = await openApp({ ...userOf(key, relay.wsUrl), allowOrigins: [relay.httpUrl, second.httpUrl] });
  const { page } = app;
  try {
    await eventually(async () => (await relayStatus(page)) === 'Relay: connected');
    await openSettings(page);
    const field = page.getByRole('textbox', { name: 'Relay server URL' });
    const save = page.getByRole('button', { name: 'Save', exact: true });
    assert.equal(await field.inputValue(), relay.wsUrl);
    assert.equal(await save.isDisabled(), true);

    await field.fill(`${second.wsUrl}/`);
    await page.getByRole('button', { name: 'Test Connection' }).click();
    await page.getByText('Reachable').waitFor();
    await save.click();
    // The saved line follows the session: on its way, or already there.
    await page.getByText(/^Saved\. (Reconnecting\.\.\.|Connected\.)$/).waitFor();

    await eventually(async () => {
      const stats = await second.control('stats');
      return stats.requests['WS /ws'] >= 1 && stats.sockets.some((s) => !s.probe && s.deviceId);
    });
    await eventually(async () => (await relayStatus(page)) === 'Relay: connected');
    const stats = await second.control('stats');
    assert.deepEqual(
      ['POST /api/wallet/challenge', 'POST /api/wallet/verify', 'POST /api/devices/register'].map((k) => stats.requests[k]),
      [1, 1, 1],
    );
    assert.deepEqual(stats.devices.map((d) => d.wallet), [key.address.toLowerCase()]);
    const saved = await page.evaluate(() => JSON.parse(localStorage.getItem('vesk-settings')).state.relayServerUrl);
    assert.equal(saved, `${second.wsUrl}/`);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
    await second.stop();
  }
});
