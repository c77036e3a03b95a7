// Two Chromium users signed up through the screens (name, PIN, a new wallet) on the test relay
// and linked to each other in New Chat, each with the chat open: the start of the benchmarks
// that send between two people.
import { openApp, pressPin } from '../e2e/harness.mjs';
import { eventually } from '../e2e/testRelay.mjs';

/** A user signed up through the screens, connected to the relay. */
async function signUp(relay, name) {
  const app = await openApp({
    shell: { bootstrap_app: { value: { userId: `u-${name}`, username: 'local', deviceId: `d-${name}` } }, store_wallet_key: { value: true }, load_wallet_key: { value: null } },
    storage: { 'vesk-settings': JSON.stringify({ state: { relayServerUrl: relay.wsUrl }, version: 0 }) },
    allowOrigins: [relay.httpUrl],
  });
  const { page } = app;
  // The fake shell keeps the key it is given, as the back end does, so the relay login finds it.
  await page.evaluate(() => {
    const fake = window.__veskFake;
    const push = fake.calls.push.bind(fake.calls);
    fake.calls.push = (call) => {
      if (call.cmd === 'store_wallet_key') fake.table.load_wallet_key = { value: call.args.privateKeyHex };
      return push(call);
    };
  });
  await page.getByRole('button', { name: 'Get Started' }).click();
  await page.getByPlaceholder('e.g. Nightjar').fill(name);
  await page.getByRole('button', { name: 'Continue' }).click();
  await page.getByRole('heading', { name: 'Create a PIN' }).waitFor();
  await pressPin(page, '1357');
  await page.getByRole('heading', { name: 'Confirm your PIN' }).waitFor();
  await pressPin(page, '1357');
  await page.getByRole('button', { name: 'Generate New Wallet' }).click();
  const address = (await page.getByTestId('wallet-address').textContent()).trim().toLowerCase();
  await page.getByRole('button', { name: 'Continue' }).click();
  await page.locator('.vk-rail').waitFor();
  await eventually(async () => (await page.locator('.vesk-relay-status[data-status="connected"]').count()) === 1, { timeout: 30_000 });
  return { app, page, address };
}

async function openWalletChat(page, peerAddress) {
  await page.getByRole('button', { name: /^\+? ?New Chat$/ }).first().click();
  await page.getByPlaceholder('Wallet address, name.qiv, or VESK-PAIR:…').fill(peerAddress);
  await page.getByRole('button', { name: 'Link Chat' }).click();
  await page.getByRole('textbox', { name: 'Message' }).waitFor();
}

/**
 * Ada and Bea, signed up and linked, both subscribed to their chat on the relay. Their apps go
 * into `apps` as they open, so the caller closes them even when a later step fails.
 */
export async function linkedUsers(relay, apps) {
  const ada = await signUp(relay, 'Ada');
  apps.push(ada.app);
  const bea = await signUp(relay, 'Bea');
  apps.push(bea.app);
  await openWalletChat(ada.page, bea.address);
  await bea.page.locator('.vesk-chat-card').first().waitFor({ timeout: 30_000 });
  await openWalletChat(bea.page, ada.address);
  const chatId = await ada.page.locator('.vesk-thread').getAttribute('data-chat-id');
  await eventually(async () => (await relay.control('stats')).sockets.filter((s) => s.subs.includes(chatId)).length === 2, { timeout: 30_000 });
  return { ada, bea, chatId };
}
