// Two copies of the app on one desktop session, each with its own HOME (as the test relay's
// README tells people to try it): both sign up with a generated wallet and share the
// session's Secret Service, yet each logs in to the relay with its own wallet, and a wallet
// chat one opens reaches the other.
//
//   in the session of scripts/test.sh, after the build:
//   VESK_APP_PROBE=build/vesk-app-probe node --test tests/app/twoCopies.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startTestRelay } from '../../web/e2e/testRelay.mjs';
import { walletChatName } from './browserUser.mjs';
import { makeHome, openWindow } from './windowDriver.mjs';

// Save's line follows the session to the saved relay: on its way, or already there.
const SAVED = /^Saved\. (Reconnecting\.\.\.|Connected\.)$/;

test('two copies side by side each log in to the relay with the wallet it signed up with', async () => {
  const relay = await startTestRelay();
  const homes = [await makeHome('copy-a'), await makeHome('copy-b')];
  const wins = [];
  try {
    for (const [i, home] of homes.entries()) wins.push(await openWindow(home.path, { name: `copy ${'AB'[i]}` }));
    // One after the other: the second sign-up stores its key after the first one's.
    const addresses = [];
    for (const [i, win] of wins.entries()) addresses.push(await win.call('signUp', { name: ['Ada', 'Bea'][i], pin: '2580' }));
    assert.notEqual(addresses[0], addresses[1]);
    for (const win of wins) {
      assert.match(await win.call('saveRelay', { url: relay.wsUrl }), SAVED);
      await win.call('waitRelay', { status: 'connected' });
    }
    const wallets = (await relay.control('stats')).devices.map((d) => d.wallet).sort();
    assert.deepEqual(wallets, [...addresses].sort(), 'each copy logged in as its own wallet');

    const [a, b] = wins;
    const chatId = await a.call('openWalletChat', { address: addresses[1] });
    assert.match(await b.call('waitCard', { chatId }), new RegExp(`^${walletChatName(addresses[0]).replace(/\./g, '\\.')}, 1 unread`));
    for (const win of wins) await win.call('leave');
    for (const win of [...wins]) {
      await win.quit();
      wins.splice(wins.indexOf(win), 1);
    }
  } finally {
    for (const win of wins) await win.kill();
    await relay.stop();
    for (const home of homes) await home.remove();
  }
});
