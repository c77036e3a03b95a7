// Two people in one chat through the test relay, as a reader would meet it: a chat left (Back
// in the narrow layout, another tab) counts unread and toasts again; and a reader scrolled up in
// a long thread stays where they are, menu open, while receipts and the peer's messages arrive,
// and follows the end again once back there.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { Wallet } from 'ethers';
import { openApp } from './harness.mjs';
import { eventually, startTestRelay } from './testRelay.mjs';

const CHAT = '3c1f6e2a-8b4d-4c7e-9a15-2d6b8f0e4a71';

let relay;
before(async () => {
  relay = await startTestRelay();
});
after(() => relay.stop());

function storageOf(name, peerName, key, wsUrl, messages = []) {
  return {
    'vesk-auth': JSON.stringify({ state: { flowState: 'authenticated', userName: name, walletAddress: key.address }, version: 0 }),
    'vesk-chats': JSON.stringify({
      state: { chats: [{ id: CHAT, name: peerName, chatType: 'direct', pinned: false, unreadCount: 0 }], messages: { [CHAT]: messages } },
      version: 0,
    }),
    'vesk-settings': JSON.stringify({ state: { relayServerUrl: wsUrl }, version: 0 }),
  };
}

async function say(page, text) {
  const field = page.getByRole('textbox', { name: 'Message' });
  await field.fill(text);
  await field.press('Enter');
}

const statusOf = (page, text) => page.locator('[data-message-id]', { hasText: text }).locator('.vesk-delivery-icon').getAttribute('data-status');
const view = (page) =>
  page.locator('.vesk-thread__messages').evaluate((el) => ({ top: el.scrollTop, fromEnd: el.scrollHeight - el.scrollTop - el.clientHeight }));

test('a chat left counts unread and toasts; a reader scrolled up is not pulled down by receipts or the peer, and follows the end once there', async () => {
  await relay.control('reset', {});
  const keys = [Wallet.createRandom(), Wallet.createRandom()];
  const [adaAddress, beaAddress] = keys.map((k) => k.address.toLowerCase());
  const history = Array.from({ length: 60 }, (_, i) => ({
    messageId: `old-${i}`,
    chatId: CHAT,
    senderId: beaAddress,
    plaintext: `older message ${i}`,
    timestamp: Date.now() - (60 - i) * 60_000,
    status: 'read',
    replyTo: null,
  }));
  const apps = [];
  try {
    apps.push(
      await openApp({
        shell: { load_wallet_key: { value: keys[0].privateKey.slice(2) } },
        storage: storageOf('Ada', 'Bea', keys[0], relay.wsUrl, history),
        allowOrigins: [relay.httpUrl],
      }),
    );
    apps.push(
      await openApp({
        shell: { load_wallet_key: { value: keys[1].privateKey.slice(2) } },
        storage: storageOf('Bea', 'Ada', keys[1], relay.wsUrl),
        allowOrigins: [relay.httpUrl],
        viewport: { width: 480, height: 800 },
      }),
    );
    const [ada, bea] = apps;
    for (const app of apps) await eventually(async () => (await app.page.locator('.vesk-relay-status[data-status="connected"]').count()) === 1, { timeout: 20_000 });
    await eventually(async () => (await relay.control('stats')).sockets.filter((s) => s.subs.includes(CHAT)).length === 2, { timeout: 20_000 });
    assert.ok(adaAddress !== beaAddress);

    await ada.page.getByRole('button', { name: 'Bea', exact: true }).click();
    await ada.page.locator(`.vesk-thread[data-chat-id="${CHAT}"]`).waitFor();
    await eventually(async () => (await view(ada.page)).fromEnd < 2);

    // Bea opens the chat and goes Back: the chat was the last opened, yet it counts again.
    const beaCard = bea.page.locator(`.vesk-chat-card[data-chat-id="${CHAT}"]`);
    await beaCard.click();
    await bea.page.locator(`.vesk-thread[data-chat-id="${CHAT}"]`).waitFor();
    await bea.page.getByRole('button', { name: 'Back' }).click();
    await beaCard.waitFor();
    await say(ada.page, 'first while Bea is away');
    await beaCard.locator('.vesk-unread-badge', { hasText: '1' }).waitFor();
    await bea.page.getByRole('status').filter({ hasText: 'Ada: first while Bea is away' }).waitFor();
    await bea.page.getByRole('button', { name: 'Settings', exact: true }).click();
    await say(ada.page, 'second while Bea is in Settings');
    await bea.page.getByRole('button', { name: 'Chats — 2 unread' }).waitFor();
    await bea.page.getByRole('status').filter({ hasText: 'Ada: second while Bea is in Settings' }).waitFor();
    await eventually(async () => (await statusOf(ada.page, 'second while Bea')) === 'delivered');

    // Ada reads far up, with a message menu open.
    await ada.page.locator('.vesk-thread__messages').evaluate((el) => (el.scrollTop = 0));
    await eventually(async () => (await view(ada.page)).top === 0);
    await ada.page.locator('[data-message-id="old-1"] .vesk-msg-text').click({ button: 'right' });
    await ada.page.getByRole('menu').waitFor();

    // Bea opens the chat: only read receipts change Ada's list.
    await bea.page.getByRole('button', { name: 'Chats — 2 unread' }).click();
    await beaCard.click();
    await bea.page.locator('.vesk-msg-text', { hasText: 'second while Bea is in Settings' }).waitFor();
    await eventually(async () => (await statusOf(ada.page, 'second while Bea')) === 'read');
    assert.equal((await view(ada.page)).top, 0, 'a receipt leaves the reader where they are');
    assert.equal(await ada.page.getByRole('menu').count(), 1, 'a receipt leaves the menu open');

    // A new message of Bea's neither: the way down is offered instead.
    await say(bea.page, 'third from Bea');
    await ada.page.locator('.vesk-msg-text', { hasText: 'third from Bea' }).waitFor({ state: 'attached' });
    assert.equal((await view(ada.page)).top, 0);
    assert.equal(await ada.page.getByRole('menu').count(), 1);
    await ada.page.keyboard.press('Escape');
    await ada.page.getByRole('button', { name: 'Scroll to bottom' }).click();
    await eventually(async () => (await view(ada.page)).fromEnd < 2);

    // Back at the end, the next message is followed.
    await say(bea.page, 'fourth from Bea');
    await ada.page.locator('.vesk-msg-text', { hasText: 'fourth from Bea' }).waitFor();
    await eventually(async () => (await view(ada.page)).fromEnd < 2);

    for (const app of apps) assert.deepEqual(app.errors, []);
  } finally {
    for (const app of apps) await app.close();
  }
});
