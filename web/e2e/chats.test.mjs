// Two people chatting through the test relay in the real screens: one opens the wallet chat in
// New Chat and the other finds it in the list (unread, with a toast); linking it back opens the
// same chat, where the sender's intro stands at once. Messages go both ways, and the sender sees
// its delivery icon go sent, delivered, read; one typed while the socket is down waits on the
// clock, then goes.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { Wallet } from 'ethers';
import { openApp, unlockWithPin } from './harness.mjs';
import { eventually, recordStatuses, startTestRelay } from './testRelay.mjs';

let relay;
before(async () => {
  relay = await startTestRelay();
});
after(() => relay.stop());

function storageFor(name, key, wsUrl) {
  return {
    'vesk-auth': JSON.stringify({ state: { flowState: 'authenticated', userName: name, walletAddress: key.address }, version: 0 }),
    'vesk-chats': JSON.stringify({ state: { chats: [], messages: {} }, version: 0 }),
    'vesk-settings': JSON.stringify({ state: { relayServerUrl: wsUrl }, version: 0 }),
  };
}

const INTRO = 'Requesting a secure VESK chat.';
const threadTexts = (page) => page.locator('.vesk-thread .vesk-msg-text').allTextContents();
const statuses = (page, text) => page.evaluate((t) => window.__statuses?.[t] ?? [], text);
const connected = (page) => page.locator('.vesk-relay-status[data-status="connected"]').count();

async function openWalletChat(page, peerAddress) {
  await page.getByRole('button', { name: /^\+? ?New Chat$/ }).first().click();
  await page.getByPlaceholder('Wallet address, name.qiv, or VESK-PAIR:…').fill(peerAddress);
  await page.getByText(`Wallet ${peerAddress.slice(0, 8)}...${peerAddress.slice(-6)}`).waitFor();
  await page.getByRole('button', { name: 'Link Chat' }).click();
  await page.getByRole('textbox', { name: 'Message' }).waitFor();
}

async function say(page, text) {
  const field = page.getByRole('textbox', { name: 'Message' });
  await field.fill(text);
  await field.press('Enter');
}

test('a wallet chat opened in New Chat reaches the other browser; they talk in time order, receipts and the offline case included', async () => {
  await relay.control('reset', {});
  const keys = [Wallet.createRandom(), Wallet.createRandom()];
  const apps = [];
  try {
    for (const [i, name] of ['Ada', 'Bea'].entries()) {
      apps.push(
        await openApp({
          shell: { load_wallet_key: { value: keys[i].privateKey.slice(2) } },
          storage: storageFor(name, keys[i], relay.wsUrl),
          allowOrigins: [relay.httpUrl],
        }),
      );
    }
    const [ada, bea] = apps;
    for (const app of apps) {
      await app.page.evaluate(recordStatuses);
      await eventually(async () => (await connected(app.page)) === 1);
    }
    const [adaAddress, beaAddress] = keys.map((k) => k.address.toLowerCase());
    await openWalletChat(ada.page, beaAddress);
    // Ada's own intro stands in her thread as soon as the chat is linked.
    await ada.page.locator('.vesk-msg-text', { hasText: INTRO }).waitFor();
    // Bea is told: the chat is in her list with the intro unread, and a toast says so.
    const adaName = `Wallet ${adaAddress.slice(0, 6)}...${adaAddress.slice(-4)}`;
    await bea.page.getByRole('button', { name: `${adaName}, 1 unread` }).waitFor();
    await bea.page.locator('[data-toast-type]', { hasText: `${adaName}: ${INTRO}` }).waitFor();
    // Linking Ada back opens that chat: no second chat, and no second intro at Ada's.
    await openWalletChat(bea.page, adaAddress);
    assert.equal(await bea.page.locator('.vesk-chat-card').count(), 1);
    await bea.page.locator('.vesk-msg-text', { hasText: INTRO }).waitFor();
    const chatIds = await Promise.all(apps.map((a) => a.page.locator('.vesk-thread').getAttribute('data-chat-id')));
    assert.equal(chatIds[0], chatIds[1], 'both sides derive the same chat id');
    await eventually(async () => (await relay.control('stats')).sockets.filter((s) => s.subs.includes(chatIds[0])).length === 2);

    await say(ada.page, 'hello from Ada');
    await bea.page.locator('.vesk-msg-text', { hasText: 'hello from Ada' }).waitFor();
    await eventually(async () => (await statuses(ada.page, 'hello from Ada')).at(-1) === 'read');
    assert.deepEqual((await statuses(ada.page, 'hello from Ada')).filter((s) => s !== 'pending'), ['sent', 'delivered', 'read']);

    await say(bea.page, 'hi Ada, Bea here');
    await ada.page.locator('.vesk-msg-text', { hasText: 'hi Ada, Bea here' }).waitFor();
    await eventually(async () => (await statuses(bea.page, 'hi Ada, Bea here')).at(-1) === 'read');
    assert.deepEqual((await statuses(bea.page, 'hi Ada, Bea here')).filter((s) => s !== 'pending'), ['sent', 'delivered', 'read']);

    // Ada's socket goes down and stays down for two reconnects: her message waits on the clock.
    const adaDevice = (await relay.control('stats')).devices.find((d) => d.wallet === adaAddress).deviceId;
    await relay.control('fail', { route: '/ws', status: 503, count: 2 });
    await relay.control('close-sockets', { deviceId: adaDevice });
    await eventually(async () => (await connected(ada.page)) === 0);
    await say(ada.page, 'typed while offline');
    const icon = ada.page.locator('[data-message-id]', { hasText: 'typed while offline' }).locator('.vesk-delivery-icon');
    assert.equal(await icon.getAttribute('data-status'), 'pending');
    assert.equal(await icon.getAttribute('aria-label'), 'Waiting to send');
    await eventually(async () => (await connected(ada.page)) === 1, { timeout: 20_000 });
    await bea.page.locator('.vesk-msg-text', { hasText: 'typed while offline' }).waitFor();
    await eventually(async () => (await statuses(ada.page, 'typed while offline')).at(-1) === 'read');
    assert.deepEqual(await statuses(ada.page, 'typed while offline'), ['pending', 'sent', 'delivered', 'read']);

    // The relay's copy of Ada's intro, which her syncs bring, adds nothing: it stands first, once.
    assert.deepEqual(await threadTexts(ada.page), [INTRO, 'hello from Ada', 'hi Ada, Bea here', 'typed while offline']);

    for (const app of apps) assert.deepEqual(app.errors, []);
  } finally {
    for (const app of apps) await app.close();
  }
});

test('what was typed offline, deleted or too large survives a reload as it should: sent once, gone, refused', async () => {
  await relay.control('reset', {});
  const keys = [Wallet.createRandom(), Wallet.createRandom()];
  const apps = [];
  try {
    for (const [i, name] of ['Ada', 'Bea'].entries()) {
      apps.push(
        await openApp({
          shell: { load_wallet_key: { value: keys[i].privateKey.slice(2) } },
          storage: storageFor(name, keys[i], relay.wsUrl),
          allowOrigins: [relay.httpUrl],
        }),
      );
    }
    const [ada, bea] = apps;
    for (const app of apps) await eventually(async () => (await connected(app.page)) === 1);
    const [adaAddress, beaAddress] = keys.map((k) => k.address.toLowerCase());
    await openWalletChat(ada.page, beaAddress);
    const adaName = `Wallet ${adaAddress.slice(0, 6)}...${adaAddress.slice(-4)}`;
    await bea.page.getByRole('button', { name: new RegExp(`^${adaName}`) }).click();
    await say(ada.page, 'delete me');
    await bea.page.locator('.vesk-msg-text', { hasText: 'delete me' }).waitFor();

    // Too large for one frame: refused in the composer, the socket stays up, nothing goes out.
    await say(ada.page, 'x'.repeat(300_000));
    await ada.page.getByRole('alert').filter({ hasText: 'This message is too large to send' }).waitFor();
    assert.equal(await ada.page.locator('[data-message-id]', { hasText: 'xxxxxxxxxx' }).count(), 0);
    assert.equal(await connected(ada.page), 1);
    await ada.page.getByRole('textbox', { name: 'Message' }).fill('');

    // Ada deletes her message, loses the relay, types, and reloads before it is back.
    await ada.page.locator('[data-message-id]', { hasText: 'delete me' }).click({ button: 'right' });
    await ada.page.getByRole('menuitem', { name: 'Delete' }).click();
    await ada.page.locator('.vesk-msg-text', { hasText: 'delete me' }).waitFor({ state: 'detached' });
    await relay.control('fail', { route: '/ws', status: 503 });
    await relay.control('close-sockets', { deviceId: (await relay.control('stats')).devices.find((d) => d.wallet === adaAddress).deviceId });
    await eventually(async () => (await connected(ada.page)) === 0);
    await say(ada.page, 'pending before reload');
    await ada.page.reload();
    await unlockWithPin(ada.page);
    await ada.page.getByRole('button', { name: /^Wallet 0x/ }).click();
    await ada.page.locator('.vesk-msg-text', { hasText: 'pending before reload' }).waitFor();
    await relay.control('unfail', {});
    await eventually(async () => (await connected(ada.page)) === 1, { timeout: 40_000 });
    await bea.page.locator('.vesk-msg-text', { hasText: 'pending before reload' }).waitFor();
    const icon = ada.page.locator('[data-message-id]', { hasText: 'pending before reload' }).locator('.vesk-delivery-icon');
    await eventually(async () => (await icon.getAttribute('data-status')) === 'read');
    // Exactly once at Bea's; the deleted message did not come back at Ada's with the sync.
    assert.equal(await bea.page.locator('.vesk-msg-text', { hasText: 'pending before reload' }).count(), 1);
    const syncsOf = async (deviceId) => (await relay.control('stats')).requests[`GET /api/sync/${deviceId}`] ?? 0;
    const adaNow = (await relay.control('stats')).devices.filter((d) => d.wallet === adaAddress).at(-1).deviceId;
    await eventually(async () => (await syncsOf(adaNow)) >= 1);
    assert.deepEqual((await threadTexts(ada.page)).filter((t) => t !== INTRO), ['pending before reload']);
    for (const app of apps) assert.deepEqual(app.errors, []);
  } finally {
    for (const app of apps) await app.close();
  }
});
