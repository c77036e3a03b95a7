import { test } from 'node:test';
import assert from 'node:assert/strict';
import { authenticatedStorage, openApp } from './harness.mjs';

async function withApp(options, body) {
  const app = await openApp(options);
  try {
    await body(app);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
}

const CHATS = [
  { id: 'chat-1', name: 'General', chatType: 'group', pinned: true, unreadCount: 2, lastTimestamp: 1, lastMessage: 'hi' },
  { id: 'chat-q', name: 'Quokka Den', chatType: 'ai', pinned: false, unreadCount: 0, lastTimestamp: 2, lastMessage: 'ok' },
];
const SHELL = { app_status: { value: { initialized: true, locked: false } }, load_wallet_key: { value: null } };

test('the command palette finds and runs items from the keyboard alone', () =>
  withApp({ shell: SHELL, storage: authenticatedStorage({ chats: CHATS }) }, async ({ page }) => {
    await page.locator('[data-slot="Chat List"]').first().waitFor();
    await page.keyboard.press('Control+k');
    const dialog = page.getByRole('dialog', { name: 'Command palette' });
    await dialog.waitFor();
    const input = dialog.getByRole('combobox');
    // Keys typed go to the input once it has the focus, on the frame after the dialog shows.
    const inputFocused = () => page.waitForFunction(() => document.activeElement?.classList.contains('vk-palette__input'));
    await inputFocused();
    const footer = dialog.getByRole('status');
    assert.match(await footer.textContent(), /^\d+ results$/);

    if (process.env.VESK_SHOTS) await page.screenshot({ path: `${process.env.VESK_SHOTS}/palette-empty.png` });
    await page.keyboard.type('quokka');
    assert.equal(await footer.textContent(), '1 result');
    if (process.env.VESK_SHOTS) await page.screenshot({ path: `${process.env.VESK_SHOTS}/palette-quokka.png` });
    await page.keyboard.press('Enter');
    await dialog.waitFor({ state: 'detached' });
    await page.locator('[data-slot="Chat Thread"]').first().waitFor();

    // Reopening starts empty; a settings item is reached with the arrows.
    await page.keyboard.press('Control+k');
    await dialog.waitFor();
    assert.equal(await input.inputValue(), '');
    await inputFocused();
    await page.keyboard.type('agent settings');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('Enter');
    await page.locator('[data-slot="Agents"]').waitFor();
    await page.getByRole('heading', { level: 1, name: 'Settings', exact: true }).waitFor();

    // Escape closes it at once, before the input has taken the focus.
    await page.keyboard.press('Control+k');
    await dialog.waitFor();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
  }));

test('the built app has no dev seeder', () =>
  withApp({ shell: SHELL, storage: authenticatedStorage() }, async ({ page }) => {
    await page.locator('[data-slot="Chat List"]').first().waitFor();
    assert.equal(await page.getByRole('button', { name: 'Dev tools' }).count(), 0);
    assert.equal(await page.locator('[data-slot="Dev Seeder"]').count(), 0);
  }));
