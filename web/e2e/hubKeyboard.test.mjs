// The hub from the keyboard alone and in small windows: a focus ring that is seen, focus given
// back when the runtime panel closes, widgets' mouse-only actions on keys, and texts not cut.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { authenticatedStorage, openApp } from './harness.mjs';

const SHELL = { app_status: { value: { initialized: true, locked: false } } };
const installed = (ids) => JSON.stringify({ state: { installedWidgets: ids, enabledWidgets: [], favoriteWidgets: [], board: [] }, version: 0 });

async function withHub({ ids, viewport = { width: 1280, height: 800 }, storage = {}, shell = SHELL }, body) {
  const app = await openApp({ shell, viewport, storage: { ...authenticatedStorage(), 'vesk-widgets': installed(ids), ...storage } });
  try {
    await app.page.getByRole('button', { name: 'Hub', exact: true }).click();
    for (const id of ids) await app.page.locator(`[data-hub-card="${id}"]`).waitFor();
    await body(app.page);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
}

const focusedCard = (page) => page.evaluate(() => document.activeElement?.closest('[data-hub-card]')?.getAttribute('data-hub-card') ?? null);

test('a focused control shows a solid accent ring; closing the runtime panel gives focus back to its card', () =>
  withHub({ ids: ['calculator', 'world-clock'] }, async (page) => {
    const card = page.locator('[data-hub-card="world-clock"]');
    await card.focus();
    await page.keyboard.press('Enter');
    const close = page.getByRole('button', { name: 'Close widget runtime' });
    await close.waitFor();
    await page.keyboard.press('Tab'); // from the card into its controls, keyboard focus
    const ring = await page.evaluate(() => {
      const s = getComputedStyle(document.activeElement);
      return { tag: document.activeElement.tagName, style: s.outlineStyle, width: s.outlineWidth, colour: s.outlineColor };
    });
    assert.deepEqual(ring, { tag: 'BUTTON', style: 'solid', width: '2px', colour: 'rgb(99, 243, 167)' });
    await close.focus();
    await page.keyboard.press('Enter');
    await page.locator('[data-hub-runtime]').waitFor({ state: 'detached' });
    assert.equal(await focusedCard(page), 'world-clock');
    assert.equal(await page.evaluate(() => document.activeElement === document.querySelector('[data-hub-card="world-clock"]')), true);
  }));

test('the calculator takes typing while its own card has focus, and not while another card has it', () =>
  withHub({ ids: ['calculator', 'world-clock'] }, async (page) => {
    const display = page.locator('[data-hub-card="calculator"]').getByRole('status', { name: 'Display' });
    await page.locator('[data-hub-card="calculator"]').focus();
    await page.keyboard.type('2*3=');
    assert.equal(await display.textContent(), '6');
    assert.equal(await focusedCard(page), 'calculator');
    await page.locator('[data-hub-card="world-clock"]').focus();
    await page.keyboard.type('9');
    assert.equal(await display.textContent(), '6');
  }));

test('kanban cards and bookmarks move with Alt+arrows and keep the focus; Shift+F10 switches quick-actions edit mode', () =>
  withHub(
    {
      ids: ['kanban-board', 'bookmarks', 'quick-actions'],
      storage: {
        'vesk-widget-kanban-kanban-board': JSON.stringify({ todo: [{ id: 'card-1', title: 'write tests' }], doing: [], done: [] }),
        'vesk-bookmarks-bookmarks': JSON.stringify([
          { id: 'bm-1', url: 'https://one.example', title: 'one.example', tag: 'Unsorted' },
          { id: 'bm-2', url: 'https://two.example', title: 'two.example', tag: 'Unsorted' },
        ]),
      },
    },
    async (page) => {
      const kanban = page.locator('[data-hub-card="kanban-board"]');
      await kanban.locator('[data-card-title="card-1"]').focus();
      await page.keyboard.press('Alt+ArrowRight');
      await kanban.locator('[data-column="doing"] [data-card="card-1"]').waitFor();
      await page.keyboard.press('Alt+ArrowRight');
      await kanban.locator('[data-column="done"] [data-card="card-1"]').waitFor();
      await page.keyboard.press('Alt+ArrowRight'); // no column after Done
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('data-card-title')), 'card-1');
      assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('vesk-widget-kanban-kanban-board'))).done.map((c) => c.id), ['card-1']);

      await page.locator('[data-bookmark="bm-1"]').focus();
      await page.keyboard.press('Alt+ArrowDown');
      await page.waitForFunction(() => JSON.parse(localStorage.getItem('vesk-bookmarks-bookmarks'))[0].id === 'bm-2');
      await page.waitForFunction(() => document.activeElement?.getAttribute('data-bookmark') === 'bm-1');

      const tile = page.locator('[data-hub-card="quick-actions"] [data-action]').first();
      await tile.focus();
      await page.keyboard.press('Shift+F10');
      await page.getByText('edit mode · right-click to exit').waitFor();
      assert.equal(await page.locator('[data-context-menu]').count(), 0);
      await page.keyboard.press('Escape');
      await page.getByText('edit mode · right-click to exit').waitFor({ state: 'detached' });
    },
  ));

const CLIPPED_TITLES = ['docker-containers', 'clipboard-formatter', 'market-sentiment', 'process-manager', 'calendar-agenda', 'clipboard-history'];

for (const width of [1440, 1100, 420]) {
  test(`card titles and Call Readiness values are whole at ${width} px`, () =>
    withHub({ ids: [...CLIPPED_TITLES, 'call-readiness'], viewport: { width, height: 900 } }, async (page) => {
      const cut = await page.evaluate((ids) => {
        const out = [];
        for (const id of ids) {
          const t = document.querySelector(`[data-hub-card="${id}"] [data-card-title]`);
          if (t.scrollHeight > t.clientHeight + 1 || t.scrollWidth > t.clientWidth + 1) out.push(`${id}: ${t.textContent}`);
        }
        for (const v of document.querySelectorAll('[data-hub-card="call-readiness"] [data-value]')) {
          if (v.scrollWidth > v.clientWidth + 1) out.push(`call-readiness: ${v.textContent}`);
        }
        return out;
      }, CLIPPED_TITLES);
      assert.deepEqual(cut, []);
      // The action hints are there to be read (a signed-in user without a device).
      await page.locator('[data-hub-card="call-readiness"] [data-row="Device"]', { hasText: 'Register device' }).waitFor();
    }));
}

test('the App Store at 420 px: one card a row, and every category pill whole in view', () =>
  withHub({ ids: [], viewport: { width: 420, height: 800 } }, async (page) => {
    await page.getByRole('button', { name: 'Add Widget' }).first().click();
    await page.locator('[data-screen="app-store"] .as-grid').first().waitFor();
    const columns = await page.evaluate(() => {
      const grid = document.querySelector('[data-screen="app-store"] .as-grid');
      return new Set([...grid.children].map((c) => Math.round(c.getBoundingClientRect().left))).size;
    });
    assert.equal(columns, 1);
    // The pills wrap onto more lines: none is cut at the edge or hidden behind a scroll.
    const cut = await page.evaluate(() => {
      const row = document.querySelector('[data-screen="app-store"] .vesk-pillrow');
      const edge = row.getBoundingClientRect();
      return [...row.querySelectorAll('button')].filter((b) => {
        const r = b.getBoundingClientRect();
        return r.left < edge.left - 0.5 || r.right > edge.right + 0.5 || b.scrollWidth > b.clientWidth + 1;
      }).map((b) => b.textContent);
    });
    assert.deepEqual(cut, []);
    assert.equal(await page.locator('[data-screen="app-store"] .vesk-pillrow').evaluate((el) => el.scrollWidth <= el.clientWidth + 1), true);
    await page.getByRole('button', { name: 'Communication', exact: true }).click();
  }));
