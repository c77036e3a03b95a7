// A chat's whole history stays on the device, in Chromium through the screens: 1,200 messages
// (the older ones long past what a window draws) are all still there after two reloads; a
// reader scrolls up from the newest to the very first, and search finds the oldest.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { authenticatedStorage, openApp, unlockWithPin } from './harness.mjs';
import { eventually } from './testRelay.mjs';

const COUNT = 1_200;
const ME = '0x1111111111111111111111111111111111111111';
const PEER = '0x2222222222222222222222222222222222222222';

function storage() {
  const start = Date.now() - COUNT * 60_000;
  const messages = Array.from({ length: COUNT }, (_, i) => ({
    messageId: `m-${i}`,
    chatId: 'history',
    senderId: i % 2 === 0 ? ME : PEER,
    plaintext: i === 0 ? 'the very first words, zebracrossing' : `Message ${i} of a long history`,
    timestamp: start + i * 60_000,
    status: i % 2 === 0 ? 'read' : 'received',
    replyTo: null,
  }));
  return {
    'vesk-auth': authenticatedStorage()['vesk-auth'],
    'vesk-chats': JSON.stringify({
      state: { chats: [{ id: 'history', name: 'Long history', chatType: 'direct', pinned: false, unreadCount: 0 }], messages: { history: messages } },
      version: 0,
    }),
  };
}

const scroller = (page) => page.locator('.vesk-thread__messages');
const rowOf = (page, id) => page.locator(`[data-message-id="${id}"]`);

async function reloadAndUnlock(page) {
  await page.reload();
  await unlockWithPin(page);
}

test('every message of a long chat survives two reloads: the reader scrolls up to the first, and search finds it', async () => {
  const app = await openApp({ viewport: { width: 1180, height: 780 }, storage: storage() });
  const { page } = app;
  try {
    // The stored text is moved into the page's records by the first start; each reload reads them.
    await page.locator('.vesk-chat-card[data-chat-id="history"]').waitFor();
    await reloadAndUnlock(page);
    await reloadAndUnlock(page);

    await page.locator('.vesk-chat-card[data-chat-id="history"]').click();
    await rowOf(page, `m-${COUNT - 1}`).waitFor();
    await eventually(
      async () => {
        await scroller(page).evaluate((el) => (el.scrollTop = Math.max(0, el.scrollTop - 2_500)));
        return (await rowOf(page, 'm-0').count()) === 1 && (await scroller(page).evaluate((el) => el.scrollTop)) === 0;
      },
      { timeout: 30_000, interval: 20 },
    );
    assert.match(await rowOf(page, 'm-0').innerText(), /the very first words/);

    await page.getByRole('button', { name: 'Info', exact: true }).click();
    await page.getByText(`Messages: ${COUNT}`).waitFor();
    await page.getByRole('button', { name: 'Search', exact: true }).click();
    await page.getByPlaceholder('Search your messages...').fill('zebracrossing');
    await page.getByText('1 result found').waitFor();
    await page.locator('.vesk-search__row').click();
    await page.locator('.vesk-thread[data-chat-id="history"]').waitFor();
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});
