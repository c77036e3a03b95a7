// Moving the desktop window to another relay through Settings: after sign-up it is on one test
// relay; a second one, on another random port, is saved in the relay section, and the window
// logs in there, connects, and its next wallet chat and message go through the second relay
// (a relay user there gets them) while the first one hears nothing more.
//
//   in the session of scripts/test.sh, after the build:
//   VESK_APP_PROBE=build/vesk-app-probe node --test tests/app/relaySwitch.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { eventually, startPeer, startTestRelay } from '../../web/e2e/testRelay.mjs';
import { makeHome, openWindow, screenshot, strayHosts, WAIT_MS } from './windowDriver.mjs';

// Save's line follows the session to the saved relay: on its way, or already there.
const SAVED = /^Saved\. (Reconnecting\.\.\.|Connected\.)$/;

const waitFor = (what, probe, timeout = WAIT_MS) =>
  eventually(probe, { timeout, interval: 200 }).catch(() => {
    throw new Error(`${what}: not reached within ${timeout / 1000} s`);
  });

// The window's sockets on a relay: the devices of its wallet that hold an open socket there.
async function windowSockets(relay, wallet) {
  const stats = await relay.control('stats');
  const devices = new Set(stats.devices.filter((d) => d.wallet === wallet).map((d) => d.deviceId));
  return stats.sockets.filter((s) => devices.has(s.deviceId));
}

test('a second relay saved in the window settings takes the session: login, socket, chat and message go there', async () => {
  const first = await startTestRelay();
  const second = await startTestRelay();
  const home = await makeHome('relay-switch');
  let win;
  let peer;
  try {
    assert.notEqual(first.wsUrl, second.wsUrl);
    win = await openWindow(home.path, { name: 'window' });
    const wallet = await win.call('signUp', { name: 'Ada', pin: '2580' });

    assert.match(await win.call('saveRelay', { url: first.wsUrl }), SAVED);
    await win.call('waitRelay', { status: 'connected' });
    assert.equal((await windowSockets(first, wallet)).length, 1);

    assert.match(await win.call('saveRelay', { url: second.wsUrl }), SAVED);
    await waitFor('the window socket on the second relay', async () => (await windowSockets(second, wallet)).length === 1);
    await win.call('waitRelay', { status: 'connected' });
    assert.deepEqual(await win.call('relaySection'), { field: second.wsUrl, status: 'Status: connected', failure: null });
    await screenshot('11-window-settings-second-relay-connected', win);
    const login = (await second.control('stats')).requests;
    assert.deepEqual(
      ['POST /api/wallet/challenge', 'POST /api/wallet/verify', 'POST /api/devices/register', 'WS /ws'].map((k) => login[k]),
      [1, 1, 1, 1],
      'one login and one socket on the second relay',
    );
    await waitFor('the first relay left', async () => (await windowSockets(first, wallet)).length === 0);

    // A relay user on the second relay gets the window's chat request and its message.
    peer = await startPeer(second, 'nothing-yet');
    const chatId = await win.call('openWalletChat', { address: peer.address });
    const request = await waitFor('the chat request at the peer of the second relay', () => peer.frames.find((f) => f.type === 'message-request'));
    assert.equal(request.chatId, chatId);
    peer.subscribe(chatId);
    await waitFor('the window and the peer subscribed', async () => (await second.control('stats')).sockets.filter((s) => s.subs.includes(chatId)).length === 2);
    await win.call('say', { text: 'this goes through the second relay' });
    const frame = await waitFor('the message at the peer', () => peer.frames.find((f) => f.type === 'relay' && f.envelope?.chatId === chatId));
    assert.match(Buffer.from(frame.envelope.ciphertext, 'base64').toString('utf8'), /this goes through the second relay/);
    assert.equal((await first.control('stats')).records, 0, 'nothing was sent to the first relay');
    await win.call('leave');
    const { offMachine, refused } = await win.quit();
    assert.deepEqual(strayHosts(offMachine), []);
    assert.deepEqual(refused, [], 'nothing refused by the window policy');
    win = null;
  } finally {
    peer?.close();
    await win?.kill();
    await first.stop();
    await second.stop();
    await home.remove();
  }
});
