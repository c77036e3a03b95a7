// The chat list with ten thousand chats: only the cards in view are drawn, and the last card
// is reached and opened with the keyboard alone and with the pointer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { authenticatedStorage, openApp, unlockWithPin } from './harness.mjs';

const COUNT = 10_000;

// Two pinned chats, then read chats, then unread ones from the middle on (one "UNREAD" divider).
function manyChats() {
  return Array.from({ length: COUNT }, (_, i) => ({
    id: `chat-${i}`,
    name: `Peer ${String(i).padStart(5, '0')}`,
    chatType: i % 7 === 0 ? 'group' : 'direct',
    pinned: i < 2,
    unreadCount: i >= COUNT / 2 ? 1 : 0,
    lastTimestamp: 1_700_000_000_000 + i * 60_000,
    lastMessage: 'hi',
  }));
}

const LAST = `chat-${COUNT - 1}`;

async function withList(body) {
  const app = await openApp({ storage: authenticatedStorage({ chats: manyChats() }) });
  try {
    const { page } = app;
    await page.locator('.vesk-chat-card').first().waitFor();
    await body(page);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
}

const drawnCards = (page) => page.locator('.vesk-chat-card').count();
const threadChat = (page) => page.locator('.vesk-thread').getAttribute('data-chat-id');

test('ten thousand chats: a window of cards; End reaches the last card and Enter opens it', () =>
  withList(async (page) => {
    assert.ok((await drawnCards(page)) < 120, 'only the cards in view and a margin are drawn');
    assert.equal(await page.getByText('PINNED').count(), 1);
    const first = page.locator('.vesk-chat-card[data-chat-id="chat-0"]');
    assert.equal(await first.locator('xpath=..').getAttribute('aria-setsize'), String(COUNT));
    await first.focus();
    await page.keyboard.press('ArrowDown');
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('data-chat-id')), 'chat-2');
    await page.keyboard.press('End');
    await page.waitForFunction((id) => document.activeElement?.getAttribute('data-chat-id') === id, LAST);
    const last = page.locator(`.vesk-chat-card[data-chat-id="${LAST}"]`);
    assert.equal(await last.getAttribute('aria-label'), 'Peer 09999, 1 unread');
    assert.equal(await last.locator('xpath=..').getAttribute('aria-posinset'), String(COUNT));
    assert.ok(await last.isVisible());
    assert.ok((await drawnCards(page)) < 120);
    await page.keyboard.press('Enter');
    await page.locator(`.vesk-thread[data-chat-id="${LAST}"]`).waitFor();
    // The list kept its place: the card is still there, shown active.
    assert.equal(await last.getAttribute('aria-current'), 'true');
  }));

test('ten thousand chats: scrolled to the end, the last card opens with a click; the divider is on the way', () =>
  withList(async (page) => {
    const sidebar = page.locator('.vesk-desktop-chat-sidebar');
    await sidebar.evaluate((el) => {
      el.scrollTop = el.scrollHeight / 2;
    });
    await page.getByText('UNREAD', { exact: true }).waitFor();
    await sidebar.evaluate((el) => {
      el.scrollTop = el.scrollHeight;
    });
    const last = page.locator(`.vesk-chat-card[data-chat-id="${LAST}"]`);
    await last.waitFor();
    assert.ok((await drawnCards(page)) < 120);
    await last.click();
    await page.locator(`.vesk-thread[data-chat-id="${LAST}"]`).waitFor();
    assert.equal(await threadChat(page), LAST);
    // Its right-click menu is the list's one menu, for this card.
    await last.click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Pin' }).click();
    await page.getByText('PINNED').waitFor();
    await sidebar.evaluate((el) => {
      el.scrollTop = 0;
    });
    await page.locator('.vesk-chat-card[data-chat-id="chat-9999"]').waitFor();
  }));

test('ten thousand chats: the list first draws the cards its view needs, none to be taken away again', async () => {
  // A window shorter than a first draw with no view would fill.
  const app = await openApp({
    storage: authenticatedStorage({ chats: manyChats() }),
    shell: { verify_pin: { value: true } },
    unlock: false,
    viewport: { width: 1180, height: 560 },
  });
  try {
    const { page } = app;
    await page.getByTestId('login-screen').waitFor();
    // Every card taken out of the page from the login on (a removed row keeps its cards).
    await page.evaluate(() => {
      window.__cardsRemoved = [];
      new MutationObserver((changes) => {
        for (const change of changes)
          for (const node of change.removedNodes)
            if (node instanceof Element) for (const card of node.querySelectorAll('.vesk-chat-card')) window.__cardsRemoved.push(card.dataset.chatId);
      }).observe(document.body, { childList: true, subtree: true });
    });
    await unlockWithPin(page);
    await page.locator('.vesk-chat-card').first().waitFor();
    // Settled: the drawn cards no longer change over a few frames.
    const settled = await page.evaluate(async () => {
      const frame = () => new Promise((r) => requestAnimationFrame(r));
      const ids = () => [...document.querySelectorAll('.vesk-chat-card')].map((c) => c.dataset.chatId).join(' ');
      for (let same = 0, last = ids(); same < 10; ) {
        await frame();
        const now = ids();
        same = now === last ? same + 1 : 0;
        last = now;
      }
      return ids().split(' ');
    });
    assert.ok(settled.length < 60, 'only the cards in view and a margin are drawn');
    assert.deepEqual(await page.evaluate(() => window.__cardsRemoved), []);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});
