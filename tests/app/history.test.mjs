// A long history as a user keeps it in the desktop window: a local chat of 1,201 notes typed
// in the composer survives a restart whole. After the PIN the reader scrolls up from the newest
// to the very first note, and search finds that first one.
//
//   in the session of scripts/test.sh (display, session bus, unlocked Secret Service), after
//   the build: VESK_APP_PROBE=build/vesk-app-probe node --test tests/app/history.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeHome, openWindow, WAIT_MS } from './windowDriver.mjs';
import { eventually } from '../../web/e2e/testRelay.mjs';

const PIN = '2580';
const FIRST = 'the very first note, about a zebracrossing';
const COUNT = 1_200;

test('a local chat of 1,201 notes is whole after a restart: scrolled up to its first note, which search finds', async () => {
  const home = await makeHome('history');
  const open = [];
  try {
    const win = await openWindow(home.path, { name: 'window (first start)' });
    open.push(win);
    await eventually(async () => (await win.call('look')).welcome, { timeout: WAIT_MS, interval: 200 });
    await win.call('signUp', { name: 'Ada', pin: PIN });
    const chatId = await win.call('openLocalChat', { name: 'Journal' });
    await win.call('say', { text: FIRST });
    const last = await win.call('sayMany', { prefix: 'note', count: COUNT }, { timeoutMs: 600_000 });
    assert.equal(last, `note ${COUNT}`);
    await win.call('waitStored', { text: last });
    await win.call('leave');
    await win.quit();
    open.splice(open.indexOf(win), 1);

    const again = await openWindow(home.path, { name: 'window (after the restart)' });
    open.push(again);
    await eventually(async () => (await again.call('look')).login, { timeout: WAIT_MS, interval: 200 });
    await again.call('unlock', { pin: PIN, secrets: [] });
    await again.call('openChat', { chatId });
    await again.call('waitMessage', { text: `note ${COUNT}` });
    const top = await again.call('scrollToFirst', {}, { timeoutMs: 300_000 });
    assert.equal(top.rows[0], FIRST, `the first rows drawn at the top: ${JSON.stringify(top.rows.slice(0, 3))}`);
    assert.equal(top.rows[1], 'note 1');
    const found = await again.call('searchFromThread', { query: 'zebracrossing' });
    assert.deepEqual(found, { count: '1 result found', snippets: [FIRST] });
    await again.call('leave');
    await again.quit();
    open.splice(open.indexOf(again), 1);
  } finally {
    for (const side of open.reverse()) await side.kill().catch(() => {});
    await home.remove();
  }
});
