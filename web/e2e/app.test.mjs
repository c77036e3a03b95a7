import { test } from 'node:test';
import assert from 'node:assert/strict';
import { authenticatedStorage, emitShellEvent, openApp, setShellAnswer, shellCalls } from './harness.mjs';

async function withApp(options, body) {
  const app = await openApp(options);
  try {
    await body(app);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
}

test('loads with the fake shell and shows the public shell on first start', () =>
  withApp({ shell: { app_status: { value: { initialized: false } } } }, async ({ page }) => {
    await page.getByTestId('welcome-screen').waitFor();
    assert.equal(await page.locator('.vk-shell--public').count(), 1);
    assert.equal(await page.locator('.vk-rail').count(), 0);
    assert.equal(await page.title(), 'VESK');
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('dark')), true);
    // The fake answers from its table and rejects with plain text, as the real shell does.
    const answers = await page.evaluate(async () => {
      const shell = window.__VESK_SHELL__;
      const ok = await shell.invoke('app_status', {});
      const err = await shell.invoke('nope', {}).catch((e) => e);
      return { inDesktop: shell.inDesktop, ok, err };
    });
    assert.deepEqual(answers, { inDesktop: true, ok: { initialized: false }, err: 'Command nope not found' });
    await setShellAnswer(page, 'lock_app', { error: 'App is locked' });
    const seen = await page.evaluate(async () => {
      const shell = window.__VESK_SHELL__;
      const events = [];
      const stop = await shell.listen('vesk://agent-stream', (e) => events.push(e.payload.chunk));
      window.__seen = events;
      const err = await shell.invoke('lock_app').catch((e) => e);
      return { err, stop: typeof stop };
    });
    await emitShellEvent(page, 'vesk://agent-stream', { chunk: 'hi' });
    assert.deepEqual(await page.evaluate(() => window.__seen), ['hi']);
    assert.deepEqual(seen, { err: 'App is locked', stop: 'function' });
    assert.deepEqual((await shellCalls(page)).map((c) => c.cmd), ['app_status', 'nope', 'lock_app']);
  }));

test('the browser reaches nothing but the loopback server', () =>
  withApp({}, async ({ page }) => {
    await page.getByTestId('welcome-screen').waitFor();
    const outcome = await page.evaluate(() => fetch('https://example.com/').then(() => 'reached', () => 'blocked'));
    assert.equal(outcome, 'blocked');
  }));

test('signed in: the rail badge, tabs keeping their place, Ctrl+K and the quick-actions event', () =>
  withApp({ storage: authenticatedStorage({ unread: 150 }) }, async ({ page }) => {
    const chats = page.getByRole('button', { name: 'Chats — 150 unread' });
    await chats.waitFor();
    assert.equal(await page.locator('.vk-rail__btn-badge').textContent(), '99+');
    assert.equal(await chats.getAttribute('aria-current'), 'page');
    // The "// " mark is decoration, hidden from assistive technology: the title reads "Chats".
    await page.getByRole('heading', { level: 1, name: 'Chats', exact: true }).waitFor();
    const fonts = await page.evaluate(async () => {
      await document.fonts.ready;
      const loaded = (family) => [...document.fonts].some((f) => f.family.replace(/["']/g, '') === family && f.status === 'loaded');
      return [loaded('Space Grotesk'), loaded('JetBrains Mono')];
    });
    assert.deepEqual(fonts, [true, true]);

    await page.getByRole('button', { name: 'Hub', exact: true }).click();
    await page.locator('[data-slot="Hub Home"]').waitFor();
    await page.getByRole('button', { name: 'Profile' }).click();
    await page.locator('[data-slot="Profile"]').waitFor();
    await page.getByRole('heading', { level: 1, name: 'Settings', exact: true }).waitFor();

    const palette = page.getByTestId('command-palette');
    await page.keyboard.press('Control+k');
    await palette.waitFor();
    await page.keyboard.press('Control+K');
    await palette.waitFor({ state: 'detached' });
    await page.evaluate(() => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'k', metaKey: true, bubbles: true })));
    await palette.waitFor();
    const defaultPrevented = await page.evaluate(() => {
      const e = new KeyboardEvent('keydown', { key: 'k', ctrlKey: true, bubbles: true, cancelable: true });
      window.dispatchEvent(e);
      return e.defaultPrevented;
    });
    assert.equal(defaultPrevented, true);
  }));

test('the layout turns narrow at 860 px on the next redraw', () =>
  withApp({ storage: authenticatedStorage(), viewport: { width: 1000, height: 700 } }, async ({ page }) => {
    await page.locator('[data-layout="wide"] .vesk-desktop-chat-sidebar [data-slot="Chat List"]').waitFor();
    await page.locator('.vesk-desktop-chat-stage [data-slot="Chat Thread"]').waitFor();
    await page.setViewportSize({ width: 850, height: 700 });
    await page.getByRole('button', { name: 'Hub', exact: true }).click();
    await page.locator('[data-layout="narrow"] [data-slot="Hub Home"]').waitFor();
    await page.getByRole('button', { name: /^Chats/ }).click();
    await page.locator('[data-layout="narrow"] [data-slot="Chat List"]').waitFor();
    await page.setViewportSize({ width: 861, height: 700 });
    await page.getByRole('button', { name: 'Settings', exact: true }).click();
    await page.locator('.vesk-desktop-workspace [data-slot="Settings"]').waitFor();
  }));
