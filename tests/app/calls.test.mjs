// A call to the desktop window, whose web view has no WebRTC: a browser user rings the window in
// their wallet chat; the window declines at once with its reason, the caller is told why, and
// the window's toast says what it declined.
//
//   in the session of scripts/test.sh (display, session bus, unlocked Secret Service), after
//   the build: VESK_APP_PROBE=build/vesk-app-probe node --test tests/app/calls.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { eventually, startTestRelay } from '../../web/e2e/testRelay.mjs';
import { makeHome, openWindow, screenshot, WAIT_MS } from './windowDriver.mjs';
import { browserUser, walletChatName } from './browserUser.mjs';

const waitFor = (what, probe, timeout = WAIT_MS) =>
  eventually(probe, { timeout, interval: 200 }).catch(() => {
    throw new Error(`${what}: not reached within ${timeout / 1000} s`);
  });

test('a call to the window is declined at once with its reason: the caller is told the window cannot take calls, the window says what it declined', async () => {
  const relay = await startTestRelay();
  const home = await makeHome('calls');
  const open = [];
  try {
    const win = await openWindow(home.path, { name: 'window' });
    open.push(win);
    await waitFor('the welcome screen of a fresh HOME', async () => (await win.call('look')).welcome);
    const windowAddress = await win.call('signUp', { name: 'Ada', pin: '2580' });
    await win.call('saveRelay', { url: relay.wsUrl });
    await win.call('waitRelay', { status: 'connected' });

    const bea = await browserUser(relay, 'Bea', { media: true });
    open.push(bea);
    await bea.signUp();
    await bea.saveRelay(relay.wsUrl);
    await bea.openTab('Chats');
    const chatId = await win.call('openWalletChat', { address: bea.address, intro: 'Call me?' });
    await bea.page.getByRole('button', { name: `${walletChatName(windowAddress)}, 1 unread` }).click();
    await bea.page.locator(`.vesk-thread[data-chat-id="${chatId}"]`).waitFor();
    await waitFor('both users subscribed to the chat', async () => (await relay.control('stats')).sockets.filter((s) => s.subs.includes(chatId)).length === 2);

    // The window's toast stays a few seconds: it is asked for before the call.
    const declined = `Declined a voice call in ${walletChatName(bea.address)}: this window cannot take calls on this device (its web view has no WebRTC).`;
    const toastShown = win.call('waitToast', { text: declined });
    await bea.page.getByRole('button', { name: 'Call', exact: true }).click();
    const panel = bea.page.getByRole('region', { name: 'Call' });
    await panel.getByRole('status').filter({ hasText: /^Call declined$/ }).waitFor();
    await panel.getByRole('alert').filter({ hasText: 'Their app cannot take calls on that device: its window has no WebRTC.' }).waitFor();
    await toastShown;
    assert.equal(await win.call('callPanel'), null, 'nothing rings in the window');
    await screenshot('calls-01-window-declined', win);
    await bea.screenshot('calls-01-browser-told-why');
    assert.deepEqual(bea.errors, []);
  } finally {
    for (const side of open.reverse()) await (side.kill ?? side.close)().catch(() => {});
    await relay.stop();
    await home.remove();
  }
});
