// A thread far longer than its window, in Chromium: it opens at its newest message, draws only
// the rows around the view (and a bubble's toolbar only under the pointer), keeps the message a
// reader looks at still while the rows above it are measured on the way up, reaches the first
// message, and goes back down on request.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp } from './harness.mjs';
import { eventually } from './testRelay.mjs';

const COUNT = 2_000;
const ME = '0x1111111111111111111111111111111111111111';
const PEER = '0x2222222222222222222222222222222222222222';

// Texts of many heights, so the estimates of rows not drawn yet are often wrong.
const textOf = (i) =>
  i % 11 === 0
    ? `Message ${i}:\n\`\`\`\nconst a = ${i};\nconst b = a * 2;\n\`\`\``
    : i % 5 === 0
      ? `Message ${i}: ${'a longer line that wraps over several rows of the bubble '.repeat(5)}`
      : i % 7 === 0
        ? `Message ${i}: see https://example.org/notes/${i}`
        : `Message ${i}`;

function storage() {
  const start = Date.now() - COUNT * 45_000;
  const messages = Array.from({ length: COUNT }, (_, i) => ({
    messageId: `m-${i}`,
    chatId: 'long',
    senderId: i % 3 === 0 ? ME : PEER,
    plaintext: textOf(i),
    timestamp: start + i * 45_000 + (i % 50 === 0 ? 400_000 : 0),
    status: i % 3 === 0 ? 'read' : 'received',
    replyTo: null,
  }));
  return {
    'vesk-auth': JSON.stringify({ state: { flowState: 'authenticated', userName: 'Ada', walletAddress: ME }, version: 0 }),
    'vesk-chats': JSON.stringify({ state: { chats: [{ id: 'long', name: 'Long thread', chatType: 'direct', pinned: false, unreadCount: 0 }], messages: { long: messages } }, version: 0 }),
  };
}

const view = (page) =>
  page.locator('.vesk-thread__messages').evaluate((el) => ({ top: el.scrollTop, fromEnd: el.scrollHeight - el.scrollTop - el.clientHeight, rows: el.querySelectorAll('[data-message-id]').length }));

// The first message row whose top is inside the view, and where it stands in the view.
const firstInView = (page) =>
  page.locator('.vesk-thread__messages').evaluate((el) => {
    const box = el.getBoundingClientRect();
    const row = [...el.querySelectorAll('[data-message-id]')].find((r) => r.getBoundingClientRect().top >= box.top);
    return row ? { id: row.dataset.messageId, y: row.getBoundingClientRect().top - box.top } : null;
  });
const offsetOf = (page, id) =>
  page.locator('.vesk-thread__messages').evaluate((el, id) => {
    const row = el.querySelector(`[data-message-id="${id}"]`);
    return row ? row.getBoundingClientRect().top - el.getBoundingClientRect().top : null;
  }, id);

test('a long thread opens at its end, keeps the row read still while measuring above it, reaches the first message and goes back down', async () => {
  const app = await openApp({ viewport: { width: 1180, height: 780 }, storage: storage() });
  const { page } = app;
  try {
    await page.locator('.vesk-chat-card[data-chat-id="long"]').click();
    await page.locator(`[data-message-id="m-${COUNT - 1}"]`).waitFor();
    await eventually(async () => (await view(page)).fromEnd < 2);
    assert.ok((await view(page)).rows < 100, 'only a window of the rows is drawn');
    // A bubble's toolbar is there under the pointer, and only there.
    const newest = page.locator(`[data-message-id="m-${COUNT - 1}"] .vesk-bubble`);
    await newest.hover();
    await newest.getByRole('button', { name: 'Forward' }).waitFor();
    assert.equal(await page.locator('.vesk-hover-toolbar').count(), 1);

    // A reader in the middle scrolls up a little at a time: each time the row they were
    // reading moves down by exactly what they scrolled, however the rows above measure.
    const messages = page.locator('.vesk-thread__messages');
    await messages.evaluate((el) => (el.scrollTop = el.scrollHeight / 2));
    await page.getByRole('button', { name: 'Scroll to bottom' }).waitFor();
    for (let step = 0; step < 8; step += 1) {
      await eventually(async () => (await firstInView(page)) !== null);
      const read = await firstInView(page);
      await messages.evaluate((el) => (el.scrollTop -= 150));
      await eventually(async () => {
        const y = await offsetOf(page, read.id);
        return y !== null && Math.abs(y - (read.y + 150)) <= 1;
      });
    }

    // All the way up, the first message is drawn at the top.
    await eventually(
      async () => {
        await messages.evaluate((el) => (el.scrollTop = Math.max(0, el.scrollTop - 3_000)));
        return (await view(page)).top === 0 && (await offsetOf(page, 'm-0')) !== null;
      },
      { timeout: 30_000, interval: 20 },
    );
    assert.ok((await view(page)).rows < 100);

    // And back to the newest on request.
    await page.getByRole('button', { name: 'Scroll to bottom' }).click();
    await eventually(async () => (await view(page)).fromEnd < 2 && (await offsetOf(page, `m-${COUNT - 1}`)) !== null, { timeout: 20_000 });
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});
