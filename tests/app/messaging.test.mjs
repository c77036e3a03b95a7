// Messaging as two new users live it, one in the desktop window (the real back end and shell)
// and one in Chromium: both sign up through the screens with a generated wallet, point their
// settings at the test relay, and the window opens a wallet chat by address. The request
// reaches the browser (its list, unread count, toast); messages go both ways with delivered and
// read receipts. The window deletes one of its messages, loses the relay, types a message and
// is closed. On the next start it asks for the PIN before it shows anything; after the PIN the
// conversation is there in order, once, without the deleted message, and the message typed
// offline reaches the browser exactly once when the relay is back.
//
//   in the session of scripts/test.sh (display, session bus, unlocked Secret Service), after
//   the build: VESK_APP_PROBE=build/vesk-app-probe node --test tests/app/messaging.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { eventually, recordStatuses, startTestRelay } from '../../web/e2e/testRelay.mjs';
import { makeHome, openWindow, screenshot, strayHosts, WAIT_MS } from './windowDriver.mjs';
import { browserUser, walletChatName } from './browserUser.mjs';

// Save's line follows the session to the saved relay: on its way, or already there.
const SAVED = /^Saved\. (Reconnecting\.\.\.|Connected\.)$/;

const WINDOW_PIN = '2580';
const INTRO = 'Hello from the window: shall we talk here?';
const FIRST = 'hello from the window';
const REPLY = 'hi window, the browser here';
const DELETED = 'this one the window takes back';
const OFFLINE = 'typed while the relay was down';

// Bounded waits on the Node side, named so that a failure says which step it was.
const waitFor = (what, probe, timeout = WAIT_MS) =>
  eventually(probe, { timeout, interval: 200 }).catch(() => {
    throw new Error(`${what}: not reached within ${timeout / 1000} s`);
  });

// An own message's icon goes forward through sent, delivered and read and ends at read. A fast
// relay can bring a state and the next within one rendered frame, so a state may be skipped,
// never shown out of order.
function assertTicksInOrder(seen, text) {
  const order = ['sent', 'delivered', 'read'];
  const shown = seen.filter((s) => s !== 'pending');
  const ranks = shown.map((s) => order.indexOf(s));
  assert.ok(
    shown.length > 0 && shown.at(-1) === 'read' && ranks.every((r, i) => r >= 0 && (i === 0 || r > ranks[i - 1])),
    `"${text}" went ${JSON.stringify(seen)}`,
  );
}

test('the window and a browser user sign up, find each other by address and talk; the window restarts behind its PIN and loses nothing', async () => {
  const relay = await startTestRelay();
  const home = await makeHome('messaging');
  const open = [];
  try {
    // Both sign up through the screens and save the test relay in Settings.
    const win = await openWindow(home.path, { name: 'window (first start)' });
    open.push(win);
    await waitFor('the welcome screen of a fresh HOME', async () => (await win.call('look')).welcome);
    const windowAddress = await win.call('signUp', { name: 'Ada', pin: WINDOW_PIN });
    assert.match(windowAddress, /^0x[0-9a-f]{40}$/);

    const bea = await browserUser(relay, 'Bea');
    open.push(bea);

    assert.match(await win.call('saveRelay', { url: relay.wsUrl }), SAVED);
    await win.call('waitRelay', { status: 'connected' });
    const section = await win.call('relaySection');
    assert.deepEqual(section, { field: relay.wsUrl, status: 'Status: connected', failure: null });
    await screenshot('01-window-settings-relay-connected', win);
    await bea.signUp();
    await bea.saveRelay(relay.wsUrl);
    await bea.openTab('Chats');

    // The window opens the chat by address; the request reaches the browser.
    const chatId = await win.call('openWalletChat', { address: bea.address, intro: INTRO });
    const adaName = walletChatName(windowAddress);
    await bea.page.getByRole('button', { name: `${adaName}, 1 unread` }).waitFor();
    await bea.page.locator('[data-toast-type]', { hasText: `${adaName}: ${INTRO}` }).waitFor();
    assert.equal(await bea.page.locator('.vesk-chat-card').count(), 1);
    await bea.page.getByRole('button', { name: `${adaName}, 1 unread` }).click();
    await bea.page.locator('.vesk-thread .vesk-msg-text', { hasText: INTRO }).waitFor();
    assert.equal(await bea.page.locator('.vesk-thread').getAttribute('data-chat-id'), chatId, 'both sides hold the same chat id');
    await bea.page.evaluate(recordStatuses);
    await waitFor('both users subscribed to the chat', async () => (await relay.control('stats')).sockets.filter((s) => s.subs.includes(chatId)).length === 2);

    // Both ways, each with its receipts.
    await win.call('say', { text: FIRST });
    await bea.waitText(FIRST);
    const firstTicks = await win.call('waitStatus', { text: FIRST, status: 'read' });
    assertTicksInOrder(firstTicks, FIRST);
    await bea.say(REPLY);
    await win.call('waitMessage', { text: REPLY });
    await waitFor('the reply shown as read at the browser', async () => (await bea.statuses(REPLY)).at(-1) === 'read');
    assertTicksInOrder(await bea.statuses(REPLY), REPLY);
    await screenshot('02-window-thread-both-ways', win);
    await bea.screenshot('02-browser-thread-both-ways');
    const cards = await win.call('chatCards');
    assert.deepEqual(cards.map((c) => c.chatId), [chatId]);
    await screenshot('03-window-chat-list', win);
    await win.call('openChat', { chatId });

    // A message the window takes back: gone at the window, kept at the browser.
    await win.call('say', { text: DELETED });
    await bea.waitText(DELETED);
    await win.call('deleteMessage', { text: DELETED });

    // The relay goes down for the window; what it types waits, and the window is closed.
    const windowDevice = (await relay.control('stats')).devices.find((d) => d.wallet === windowAddress).deviceId;
    await relay.control('fail', { route: '/ws', status: 503 });
    await relay.control('close-sockets', { deviceId: windowDevice });
    await win.call('waitRelay', { not: 'connected' });
    await win.call('say', { text: OFFLINE });
    assert.deepEqual(await win.call('history', { text: OFFLINE }), ['pending']);
    await win.call('waitStored', { text: OFFLINE });
    await win.call('leave');
    const firstStart = await win.quit();
    open.splice(open.indexOf(win), 1);
    // Before Settings named the test relay, the new user's session reached for the default
    // relay only (refused in the page: nothing leaves this machine).
    assert.deepEqual(strayHosts(firstStart.offMachine), []);
    assert.deepEqual(firstStart.refused, [], 'nothing refused by the window policy');

    // The second start asks for the PIN first; nothing of the chat is in the page before it.
    const again = await openWindow(home.path, { name: 'window (after the restart)' });
    open.push(again);
    await waitFor('the login screen after the restart', async () => (await again.call('look')).login);
    await screenshot('04-window-after-restart-login', again);
    const before = await again.call('unlock', { pin: WINDOW_PIN, secrets: [INTRO, FIRST, REPLY, DELETED, OFFLINE, 'Wallet 0x'] });
    assert.deepEqual(before, { mainBeforePin: false, threadBeforePin: false, secretsBeforePin: [], backEndBeforePin: 'App is locked' });
    await again.call('openChat', { chatId });
    const waiting = await again.call('waitMessage', { text: OFFLINE });
    assert.equal(waiting.status, 'pending', 'still waiting after the restart');

    // The relay comes back: the message goes out once; the conversation is whole and in order.
    await relay.control('unfail', {});
    await again.call('waitRelay', { status: 'connected', ms: 120_000 }, { timeoutMs: 150_000 });
    await bea.waitText(OFFLINE);
    await again.call('waitStatus', { text: OFFLINE, status: 'read' });
    const newDevice = (await relay.control('stats')).devices.filter((d) => d.wallet === windowAddress).at(-1).deviceId;
    assert.notEqual(newDevice, windowDevice, 'the restart logged in as a new device');
    await waitFor('a sync of the restarted window', async () => ((await relay.control('stats')).requests[`GET /api/sync/${newDevice}`] ?? 0) >= 1);
    const expected = [INTRO, FIRST, REPLY, OFFLINE];
    const texts = async () => (await again.call('thread')).map((r) => r.text);
    await waitFor('the restarted thread in order', async () => JSON.stringify(await texts()) === JSON.stringify(expected)).catch(async (e) => {
      assert.deepEqual(await texts(), expected, e.message);
    });
    const rows = await again.call('thread');
    assert.equal(new Set(rows.map((r) => r.id)).size, rows.length, 'no message twice');
    await screenshot('05-window-after-restart-thread', again);
    await bea.screenshot('05-browser-after-the-window-restarted');
    // The browser got everything once, the message typed offline too.
    assert.deepEqual(await bea.texts(), [INTRO, FIRST, REPLY, DELETED, OFFLINE]);
    assert.deepEqual(bea.errors, []);
    await again.call('leave');
    const secondStart = await again.quit();
    assert.deepEqual([secondStart.offMachine, secondStart.refused], [[], []]);
    open.splice(open.indexOf(again), 1);
  } finally {
    for (const side of open.reverse()) await (side.kill ?? side.close)().catch(() => {});
    await relay.stop();
    await home.remove();
  }
});
