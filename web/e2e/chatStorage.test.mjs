// A chat store of 50 MB in the page's IndexedDB: it loads after a reload, and a change made
// then is saved and survives the next reload (local storage stopped at about 5 MB).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { authenticatedStorage, openApp, unlockWithPin } from './harness.mjs';

const CHATS = 250;
const PER_CHAT = 200;
const TEXT = 'x'.repeat(1000);

// Writes the records the chat store keeps (its list, and each chat's messages) in the page.
function seedRecords({ chats, perChat, text }) {
  return new Promise((resolve, reject) => {
    const req = indexedDB.open('vesk-stores', 1);
    req.onupgradeneeded = () => req.result.createObjectStore('records');
    req.onerror = () => reject(req.error);
    req.onsuccess = () => {
      const db = req.result;
      const tx = db.transaction('records', 'readwrite');
      const store = tx.objectStore('records');
      const list = Array.from({ length: chats }, (_, i) => ({ id: `big-${i}`, name: `Big ${i}`, chatType: 'direct', pinned: false, unreadCount: 0 }));
      store.put({ state: { chats: list }, version: 0 }, ['vesk-chats', '']);
      for (const chat of list) {
        const messages = Array.from({ length: perChat }, (_, k) => ({
          messageId: `${chat.id}-m${k}`,
          chatId: chat.id,
          senderId: 'peer',
          plaintext: `${k} ${text}`,
          timestamp: 1_700_000_000_000 + k,
          status: 'received',
        }));
        store.put(messages, ['vesk-chats', 'messages', chat.id]);
      }
      tx.oncomplete = () => {
        db.close();
        resolve();
      };
      tx.onerror = () => reject(tx.error);
    };
  });
}

test('50 MB of chats load after a reload, and a change then survives the next one', async () => {
  const app = await openApp({ storage: authenticatedStorage({ chats: [] }) });
  try {
    const { page } = app;
    await page.getByText('Start a conversation').waitFor();
    await page.evaluate(seedRecords, { chats: CHATS, perChat: PER_CHAT, text: TEXT });
    await page.reload();
    await unlockWithPin(page);
    await page.getByText(`Chats (${CHATS})`).waitFor();
    const card = page.locator('.vesk-chat-card[data-chat-id="big-1"]');
    await card.click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Pin' }).click();
    await page.getByText('PINNED').waitFor();
    await card.click();
    await page.locator('.vesk-thread[data-chat-id="big-1"]').waitFor();
    await page.getByText(`${PER_CHAT - 1} ${TEXT}`).waitFor();

    await page.reload();
    await unlockWithPin(page);
    await page.getByText(`Chats (${CHATS})`).waitFor();
    await page.getByText('PINNED').waitFor();
    assert.equal(await page.locator('.vesk-chat-card').first().getAttribute('data-chat-id'), 'big-1');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});
