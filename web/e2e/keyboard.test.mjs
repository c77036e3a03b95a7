// Registration and login with the keyboard alone, and the PIN asked again after a restart.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp, shellCalls } from './harness.mjs';

/** Presses Tab until the focused element has `name` as its text or label (at most 30 times). */
async function tabTo(page, name) {
  for (let i = 0; i < 30; i += 1) {
    await page.keyboard.press('Tab');
    const label = await page.evaluate(() => {
      const el = document.activeElement;
      return (el?.getAttribute('aria-label') || el?.textContent || '').trim();
    });
    if (label === name) return;
  }
  throw new Error(`no focusable "${name}"`);
}

test('register and sign in again after a restart with the keyboard alone', async () => {
  const shell = {
    bootstrap_app: { value: { userId: 'u1', username: 'local', deviceId: 'd1' } },
    store_wallet_key: { value: true },
    load_wallet_key: { value: null },
    verify_pin: { value: false },
  };
  const first = await openApp({ shell });
  let stored;
  try {
    const { page } = first;
    // The welcome screen brings its buttons in one after another: Tab only once they are there.
    await page.getByRole('button', { name: 'I already have a wallet' }).waitFor();
    await tabTo(page, 'Get Started');
    await page.keyboard.press('Enter');
    const name = page.getByPlaceholder('e.g. Nightjar');
    await name.waitFor();
    await assert.doesNotReject(() => page.waitForFunction(() => document.activeElement?.getAttribute('placeholder') === 'e.g. Nightjar'));
    await page.keyboard.type('Ada');
    await page.keyboard.press('Enter');
    await page.getByRole('heading', { name: 'Create a PIN' }).waitFor();
    await page.getByRole('status').filter({ hasText: 'Step 2 of 4' }).waitFor({ state: 'attached' });
    await page.keyboard.type('1357');
    await page.keyboard.press('Enter');
    await page.getByRole('heading', { name: 'Confirm your PIN' }).waitFor();
    await page.keyboard.type('1357');
    await page.keyboard.press('Enter');
    await page.getByRole('heading', { name: 'Set Up Your Wallet' }).waitFor();
    await tabTo(page, 'Skip for Now');
    await page.keyboard.press('Enter');
    await page.locator('.vk-rail').waitFor();
    const bootstrap = (await shellCalls(page)).filter((c) => c.cmd === 'bootstrap_app');
    assert.deepEqual(bootstrap.map((c) => c.args.pin), ['1357']);
    await page.evaluate(() => window.dispatchEvent(new Event('pagehide')));
    stored = await page.evaluate(() => ({ ...localStorage }));
    assert.deepEqual(first.errors, []);
  } finally {
    await first.close();
  }

  // A restart: the login screen, not the cached chats, until the back end accepts the PIN.
  const second = await openApp({ shell, storage: stored, unlock: false });
  try {
    const { page } = second;
    await page.getByTestId('login-screen').waitFor();
    assert.equal(await page.locator('.vk-rail').count(), 0);
    await page.keyboard.type('2222');
    await page.keyboard.press('Enter');
    await page.getByRole('alert').filter({ hasText: 'Wrong PIN. 2 attempts remaining.' }).waitFor();
    await page.evaluate(() => {
      window.__veskFake.table.verify_pin = { value: true };
    });
    await page.keyboard.type('1357');
    await page.keyboard.press('Enter');
    await page.locator('.vk-rail').waitFor();
    const pins = (await shellCalls(page)).filter((c) => c.cmd === 'verify_pin').map((c) => c.args.pin);
    assert.deepEqual(pins, ['2222', '1357']);
    assert.deepEqual(second.errors, []);
  } finally {
    await second.close();
  }
});
