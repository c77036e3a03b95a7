// Controls the engine would draw in its own look are drawn by the theme: the drop-downs of
// the security screen, the call lab and the widgets, and the wide layout's empty thread pane offers no way
// back to a list that is already beside it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { authenticatedStorage, openApp } from './harness.mjs';

const SHELL = { app_status: { value: { initialized: true, locked: false } }, load_wallet_key: { value: null } };

const looks = (select) =>
  select.evaluate((el) => {
    const s = getComputedStyle(el);
    return { appearance: s.appearance, background: s.backgroundColor, colour: s.color, arrow: s.backgroundImage.includes('gradient') };
  });
const THEMED = { appearance: 'none', background: 'rgb(8, 11, 13)', colour: 'rgb(234, 241, 238)', arrow: true };

test('the auto-lock and call-lab drop-downs are drawn in the theme, and the empty thread pane beside the list has no Back to chats', async () => {
  const { page, errors, close } = await openApp({ shell: SHELL, viewport: { width: 1180, height: 780 }, storage: authenticatedStorage() });
  try {
    const stage = page.locator('.vesk-desktop-chat-stage');
    await stage.getByText('No conversation').waitFor();
    assert.equal(await page.locator('.vesk-desktop-chat-sidebar .vesk-chat-list').count(), 1, 'the list is beside the pane');
    assert.equal(await stage.getByRole('button', { name: 'Back to chats' }).count(), 0);

    await page.getByRole('button', { name: 'Settings', exact: true }).click();
    await page.getByRole('button', { name: /Security & PIN/ }).click();
    const autoLock = page.getByRole('combobox', { name: 'Auto-lock timeout' });
    assert.deepEqual(await looks(autoLock), THEMED);
    await autoLock.selectOption({ label: '5 minutes' });
    assert.equal(await autoLock.inputValue(), '5');

    assert.deepEqual(errors, []);

    // The call lab frames the relay's page, which is not served here: only its pickers count.
    await page.getByRole('button', { name: 'Hub', exact: true }).click();
    await page.getByRole('button', { name: /Call Lab/ }).first().click();
    for (const name of ['Call lab role', 'Call lab media', 'Call lab theme']) assert.deepEqual(await looks(page.getByRole('combobox', { name })), THEMED, name);
  } finally {
    await close();
  }
});

test('a widget\'s drop-down in the hub is drawn in the theme', async () => {
  const widgets = JSON.stringify({ state: { installedWidgets: ['world-clock'], enabledWidgets: [], favoriteWidgets: [], board: [] }, version: 0 });
  const { page, errors, close } = await openApp({ shell: SHELL, viewport: { width: 1180, height: 780 }, storage: { ...authenticatedStorage(), 'vesk-widgets': widgets } });
  try {
    await page.getByRole('button', { name: 'Hub', exact: true }).click();
    const card = page.locator('[data-hub-card="world-clock"]');
    await card.getByRole('button', { name: 'Add timezone' }).click();
    const zones = card.getByRole('combobox', { name: 'select timezone…' });
    assert.deepEqual(await looks(zones), THEMED);
    const box = await zones.boundingBox();
    assert.ok(box.height >= 22, `the drop-down is ${box.height} px high`);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});
