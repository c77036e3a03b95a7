// Widgets pinned to the chat strip, used as a person would at the tile's 200 × 60 px: clicks on a
// widget's controls reach them, and only the tile's own name opens the hub.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { authenticatedStorage, openApp } from './harness.mjs';

const SHELL = { app_status: { value: { initialized: true, locked: false } } };
const pinned = (ids) => JSON.stringify({ state: { installedWidgets: ids, enabledWidgets: ids, favoriteWidgets: [], board: [] }, version: 0 });

/** True when the element's box lies wholly inside its tile's 200 × 60 frame. */
async function insideFrame(locator, frame) {
  const [a, f] = [await locator.boundingBox(), await frame.boundingBox()];
  return a.x >= f.x && a.y >= f.y && a.x + a.width <= f.x + f.width + 0.5 && a.y + a.height <= f.y + f.height + 0.5;
}

test('the calculator keys and the timer Start work inside their tiles; the tile name opens the hub', async () => {
  const app = await openApp({ shell: SHELL, viewport: { width: 1180, height: 780 }, storage: { ...authenticatedStorage(), 'vesk-widgets': pinned(['calculator', 'pomodoro-timer', 'quick-notes']) } });
  const { page } = app;
  try {
    await page.getByText('General').first().click();
    const calc = page.locator('[data-widget-frame="calculator"]');
    const timer = page.locator('[data-widget-frame="pomodoro-timer"]');
    await calc.getByRole('button', { name: '7', exact: true }).waitFor();
    for (const frame of [calc, timer]) {
      const box = await frame.boundingBox();
      assert.deepEqual([Math.round(box.width), Math.round(box.height)], [200, 60]);
    }
    for (const key of ['7', '+', '2', '=']) {
      const button = calc.getByRole('button', { name: key, exact: true });
      assert.ok(await insideFrame(button, calc), `key ${key} is inside the tile`);
      await button.click();
    }
    assert.equal(await calc.getByRole('status', { name: 'Display' }).textContent(), '9');
    const start = timer.getByRole('button', { name: 'Start' });
    assert.ok(await insideFrame(start, timer));
    await start.click();
    await timer.getByRole('button', { name: 'Pause' }).waitFor();
    const add = page.locator('[data-widget-frame="quick-notes"]').getByTitle('New note');
    assert.ok(await insideFrame(add, page.locator('[data-widget-frame="quick-notes"]')));
    // Still in the chat: none of the clicks navigated.
    assert.equal(await page.locator('.vesk-strip').count(), 1);
    await page.getByRole('button', { name: 'Open Calculator in Hub' }).click();
    await page.locator('[data-hub-card="calculator"]').waitFor();
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});
