import { test } from 'node:test';
import assert from 'node:assert/strict';
import { authenticatedStorage, openApp } from './harness.mjs';

const CHATS = [
  { id: 'chat-1', name: 'General', chatType: 'group', pinned: false, unreadCount: 0, lastTimestamp: 1, lastMessage: 'hi' },
  { id: 'chat-2', name: 'Quokka Den', chatType: 'ai', pinned: false, unreadCount: 0, lastTimestamp: 2, lastMessage: 'ok' },
];
const SHELL = { app_status: { value: { initialized: true, locked: false } }, load_wallet_key: { value: null } };

const focusedText = (page) => page.evaluate(() => document.activeElement?.textContent ?? '');

test('Escape closes the chat menu, the palette and the wipe dialog in turn; a click on the text of a dialog keeps Escape in it', async () => {
  const { page, errors, close } = await openApp({ shell: SHELL, storage: authenticatedStorage({ chats: CHATS }) });
  try {
    const card = page.locator('[role="button"]', { hasText: 'General' }).first();
    await card.waitFor();
    await card.focus();

    // The chat card's menu, then the palette over the chat list: each closes alone, the focus
    // comes back to the card.
    await page.keyboard.press('Shift+F10');
    const menu = page.getByRole('menu');
    await menu.waitFor();
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached' });
    assert.match(await focusedText(page), /General/);

    await page.keyboard.press('Control+k');
    const palette = page.getByRole('dialog', { name: 'Command palette' });
    await palette.waitFor();
    await page.keyboard.press('Escape');
    await palette.waitFor({ state: 'detached' });
    assert.match(await focusedText(page), /General/);

    // The wipe dialog in settings, after a click on its text.
    await page.getByRole('button', { name: 'Settings', exact: true }).click();
    const wipe = page.getByRole('button', { name: /Wipe Device/ });
    await wipe.focus();
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('dialog', { name: 'Wipe all data?' });
    await dialog.waitFor();
    if (process.env.VESK_SHOTS) await page.screenshot({ path: `${process.env.VESK_SHOTS}/wipe-dialog.png` });
    await dialog.getByRole('heading').click();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    assert.match(await focusedText(page), /Wipe Device/);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});
