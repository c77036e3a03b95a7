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

/** Each tile's content fits its 200 × 60 frame without scrolling, every button wholly inside it. */
async function assertTilesUsable(page, ids, minHeight = 9) {
  for (const id of ids) {
    const frame = page.locator(`[data-widget-frame="${id}"]`);
    const fits = await frame.evaluate((el) => el.scrollHeight <= el.clientHeight + 1 && el.scrollWidth <= el.clientWidth + 1);
    assert.ok(fits, `${id} fits its tile`);
    for (const button of await frame.getByRole('button').all()) {
      const box = await button.boundingBox();
      assert.ok(await insideFrame(button, frame), `${id}: ${await button.getAttribute('aria-label')} inside`);
      assert.ok(box.width >= 22 && box.height >= minHeight, `${id}: ${await button.getAttribute('aria-label')} is ${box.width} × ${box.height}`);
    }
  }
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

test('every pinned tile shows a whole, usable view at the strip\'s size: clocks, clipboard, actions and calculator keys', async () => {
  const ids = ['world-clock', 'clipboard-history', 'quick-actions', 'calculator'];
  // With the media come the clipboard grants, so the clipboard tile has texts to show.
  const app = await openApp({ shell: SHELL, media: true, viewport: { width: 1400, height: 780 }, storage: { ...authenticatedStorage(), 'vesk-widgets': pinned(ids) } });
  const { page } = app;
  try {
    await page.getByText('General').first().click();
    await page.evaluate(() => navigator.clipboard.writeText('a first copied text that is far too long for one line of the tile'));
    await page.locator('[data-widget-frame="clipboard-history"] [data-clip]').waitFor();
    await page.evaluate(() => navigator.clipboard.writeText('https://example.org/second'));
    await page.locator('[data-widget-frame="clipboard-history"] [data-clip="url"]').waitFor();
    for (const id of ids) await page.locator(`[data-widget-frame="${id}"] button, [data-widget-frame="${id}"] [data-zone]`).first().waitFor();
    await assertTilesUsable(page, ids);
    assert.equal(await page.locator('[data-widget-frame="world-clock"] [data-zone]').count(), 3);
    assert.equal(await page.locator('[data-widget-frame="quick-actions"]').getByRole('button').count(), 6);
    // Calculator keys set at least 24 px apart, and a sum typed with them.
    const calc = page.locator('[data-widget-frame="calculator"]');
    const [one, two, nine] = await Promise.all(['1', '2', '9'].map((k) => calc.getByRole('button', { name: k, exact: true }).boundingBox()));
    assert.ok(two.x - one.x >= 24 && nine.y - one.y >= 24, 'keys 24 px apart');
    for (const key of ['1', '2', '+', '9', '=']) await calc.getByRole('button', { name: key, exact: true }).click();
    assert.equal(await calc.getByRole('status', { name: 'Display' }).textContent(), '21');
    await calc.getByRole('button', { name: 'Clear' }).click();
    assert.equal(await calc.getByRole('status', { name: 'Display' }).textContent(), '0');
    await page.locator('[data-widget-frame="quick-actions"]').getByRole('button', { name: 'Search' }).click();
    await page.getByRole('dialog').waitFor();
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('the music, processor and weather tiles show their compact views, and the music controls reach the player', async () => {
  const ids = ['music-player', 'cpu-monitor', 'weather-brief'];
  const track = { track: 'A song whose name is longer than the tile', artist: 'Someone', album: 'Album', source: 'spotify', playing: true, position_secs: 10, duration_secs: 200 };
  const shell = { ...SHELL, media_now_playing: { value: track }, media_control: { value: null } };
  const app = await openApp({ shell, viewport: { width: 1400, height: 780 }, storage: { ...authenticatedStorage(), 'vesk-widgets': pinned(ids) } });
  const { page } = app;
  try {
    await page.getByText('General').first().click();
    const music = page.locator('[data-widget-frame="music-player"]');
    await music.getByRole('button', { name: 'Pause' }).waitFor();
    await page.locator('[data-widget-frame="cpu-monitor"] [data-cpu-value]').waitFor();
    // No weather service answers here: the tile offers its retry.
    await page.locator('[data-widget-frame="weather-brief"]').getByRole('button', { name: 'retry' }).waitFor();
    await assertTilesUsable(page, ids, 22);
    await music.getByRole('button', { name: 'Next' }).click();
    await page.waitForFunction(() => window.__veskFake.calls.some((c) => c.cmd === 'media_control' && c.args?.action === 'next'));
    assert.equal(await page.locator('.vesk-strip').count(), 1);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('the board tile moves the card in hand on, and the model tile says offline with its retry, each inside its tile', async () => {
  const ids = ['kanban-board', 'model-status'];
  const board = { todo: [{ id: 'a', title: 'Write the notes' }], doing: [{ id: 'b', title: 'Review the draft' }], done: [] };
  const app = await openApp({ shell: SHELL, viewport: { width: 1400, height: 780 }, storage: { ...authenticatedStorage(), 'vesk-widgets': pinned(ids), 'vesk-widget-kanban-kanban-board': JSON.stringify(board) } });
  const { page } = app;
  try {
    await page.getByText('General').first().click();
    const tile = page.locator('[data-widget-frame="kanban-board"]');
    await tile.getByRole('button', { name: 'Move Review the draft to Done' }).waitFor();
    await page.locator('[data-widget-frame="model-status"]').getByRole('button', { name: 'Retry' }).waitFor();
    await assertTilesUsable(page, ids, 22);
    await tile.getByRole('button', { name: 'Move Review the draft to Done' }).click();
    // Nothing is in progress now: the first card to do is in hand.
    await tile.getByRole('button', { name: 'Move Write the notes to In Progress' }).waitFor();
    assert.equal(await tile.locator('[data-column-count="done"]').textContent(), 'DONE 1');
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('the voice memo, code vault and token tiles keep their main control and their newest item or empty line inside the tile', async () => {
  const ids = ['voice-memos', 'totp-vault', 'token-usage'];
  const memos = [
    { id: 'm2', name: 'A memo with a name too long for the tile', duration: 75, timestamp: Date.now() },
    { id: 'm1', name: 'Older memo', duration: 5, timestamp: Date.now() - 60_000 },
  ];
  const app = await openApp({ shell: SHELL, viewport: { width: 1400, height: 780 }, storage: { ...authenticatedStorage(), 'vesk-widgets': pinned(ids), 'vesk-widget-voicememos-voice-memos': JSON.stringify(memos) } });
  const { page } = app;
  try {
    await page.getByText('General').first().click();
    const voice = page.locator('[data-widget-frame="voice-memos"]');
    await voice.getByRole('button', { name: 'Start recording' }).waitFor();
    assert.ok(await voice.getByRole('button', { name: `Play ${memos[0].name}` }).isVisible());
    assert.equal(await voice.locator('[data-memo]').count(), 1, 'only the newest memo');
    await page.locator('[data-widget-frame="totp-vault"]').getByText('vault empty').waitFor();
    await page.locator('[data-widget-frame="token-usage"]').getByText('nothing logged yet').waitFor();
    await assertTilesUsable(page, ids, 22);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

test('the prompt tile copies a prompt from its buttons, the whale tile keeps its threshold, and the wallet tiles without a wallet fit their tiles', async () => {
  const ids = ['prompt-library', 'portfolio', 'defi-positions', 'whale-alerts'];
  const app = await openApp({ shell: SHELL, media: true, viewport: { width: 1400, height: 780 }, storage: { ...authenticatedStorage(), 'vesk-widgets': pinned(ids) } });
  const { page } = app;
  try {
    await page.getByText('General').first().click();
    const prompts = page.locator('[data-widget-frame="prompt-library"]');
    const first = prompts.locator('[data-prompt]').first();
    await first.waitFor();
    assert.equal(await prompts.locator('[data-prompt]').count(), 2);
    await page.locator('[data-widget-frame="portfolio"]').getByText('no wallet connected').waitFor();
    const whales = page.locator('[data-widget-frame="whale-alerts"]');
    await whales.getByTestId('whale-row').waitFor();
    assert.equal(await whales.getByTestId('whale-row').count(), 1, 'the newest transfer only');
    await assertTilesUsable(page, ids, 22);
    const threshold = whales.getByRole('combobox');
    assert.ok(await insideFrame(threshold, whales), 'the threshold is inside the tile');
    assert.ok((await threshold.boundingBox()).height >= 22);
    const text = await first.getAttribute('title');
    await first.click();
    await prompts.getByText('copied').waitFor();
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), text);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});

// Tiles shown before they have anything to show (not set up, no service, nothing dropped), each
// with what the tile says then; the strip holds four tiles, so they are opened four at a time.
const WAITING_TILES = [
  ['gmail-inbox', 'Connect Gmail'],
  ['google-drive', 'Connect Drive'],
  ['github-feed', 'Connect GitHub'],
  ['google-calendar', 'Add Calendar'],
  ['ci-status', 'CI Status Setup'],
  ['docker-containers', 'Docker not detected'],
  ['file-drop', 'drop files here'],
  ['vpn-status', 'No VPN'],
  ['rss-reader', 'no feed answered'],
  ['hyperliquid-dashboard', 'OFFLINE'],
  ['x-feed', 'Perp Desk'],
  ['dev-console', 'no logs yet'],
  ['call-readiness', 'Auth needed'],
  ['daily-standup', 'copy'],
];

test('tiles not set up, without their service or still empty say so inside their tiles, and a setup tile opens the hub', async () => {
  for (let at = 0; at < WAITING_TILES.length; at += 4) {
    const group = WAITING_TILES.slice(at, at + 4);
    const ids = group.map(([id]) => id);
    const app = await openApp({ shell: SHELL, viewport: { width: 1400, height: 780 }, storage: { ...authenticatedStorage(), 'vesk-widgets': pinned(ids) } });
    const { page } = app;
    try {
      await page.getByText('General').first().click();
      for (const [id, text] of group) await page.locator(`[data-widget-frame="${id}"]`).getByText(text).waitFor();
      await assertTilesUsable(page, ids, 22);
      if (at === 0) {
        await page.locator('[data-widget-frame="gmail-inbox"]').getByRole('button', { name: 'Set up in Hub' }).click();
        await page.locator('[data-hub-card="gmail-inbox"]').waitFor();
      }
      assert.deepEqual(app.errors, []);
    } finally {
      await app.close();
    }
  }
});

test('the formatter tile reads the clipboard and copies it back in the format picked, inside its tile', async () => {
  const ids = ['clipboard-formatter'];
  const app = await openApp({ shell: SHELL, media: true, viewport: { width: 1400, height: 780 }, storage: { ...authenticatedStorage(), 'vesk-widgets': pinned(ids) } });
  const { page } = app;
  try {
    await page.getByText('General').first().click();
    const tile = page.locator('[data-widget-frame="clipboard-formatter"]');
    await tile.getByText('read the clipboard first').waitFor();
    await assertTilesUsable(page, ids, 22);
    await page.evaluate(() => navigator.clipboard.writeText('quiet words'));
    await tile.getByRole('button', { name: 'Read from clipboard' }).click();
    await tile.getByText('quiet words').waitFor();
    await tile.getByRole('combobox', { name: 'Format' }).selectOption({ label: 'UPPER' });
    await tile.getByRole('button', { name: 'Copy', exact: true }).click();
    await tile.getByText('QUIET WORDS').waitFor();
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'QUIET WORDS');
    await assertTilesUsable(page, ids, 22);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});
