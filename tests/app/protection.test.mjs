// What the desktop window says about protection, against what is so. The welcome screen's lock
// line names the PIN and TLS, and its widget count is the catalogue's. After sign-up the window
// opens a wallet chat with a relay user through the test relay (reached over plain ws:// on this
// machine) and says something: the relay user reads it straight from the envelope, so the chat
// info must say the relay can read the messages and that the link has no TLS; no screen on the
// way (welcome, thread, chat info, the wallet screen its Pay opens) claims end-to-end encryption.
//
//   in the session of scripts/test.sh, after the build (VESK_WINDOW_SHOTS=folder for pictures):
//   VESK_APP_PROBE=build/vesk-app-probe node --test tests/app/protection.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { eventually, startPeer, startTestRelay } from '../../web/e2e/testRelay.mjs';
import { makeHome, openWindow, screenshot, strayHosts, WAIT_MS } from './windowDriver.mjs';

const SAVED = /^Saved\. (Reconnecting\.\.\.|Connected\.)$/;
const SAID = 'can the relay read this?';

const waitFor = (what, probe, timeout = WAIT_MS) =>
  eventually(probe, { timeout, interval: 200 }).catch(() => {
    throw new Error(`${what}: not reached within ${timeout / 1000} s`);
  });

// The widget catalogue as the front end builds it (a TypeScript module: bundled here by the
// front end's own bundler, so that the count is the module's, not a copy of it).
async function catalogueSize() {
  const web = new URL('../../web/', import.meta.url);
  const require = createRequire(new URL('package.json', web));
  const { rolldown } = await import(pathToFileURL(require.resolve('rolldown')).href);
  const bundle = await rolldown({ input: fileURLToPath(new URL('src/widgets/catalogue.ts', web)), logLevel: 'silent' });
  const { output } = await bundle.generate({ format: 'esm' });
  await bundle.close();
  const { widgetCatalogue } = await import(`data:text/javascript;base64,${Buffer.from(output[0].code).toString('base64')}`);
  return widgetCatalogue.length;
}

// A claim of end-to-end encryption or of a verified key anywhere in `texts`, with a little of
// what stands before it; saying that messages are not end-to-end encrypted is no such claim.
const claims = (texts) =>
  [...texts.replace(/not end-to-end encrypted/gi, '').matchAll(/[^\n]{0,30}(end-to-end encrypt|\bE2EE?\b|session key|fingerprint)[^\n]{0,20}/gi)].map((m) => m[0]);

test('the window claims no end-to-end encryption: the welcome lines are true, and a wallet chat the relay reads says so', async () => {
  const relay = await startTestRelay();
  const home = await makeHome('protection');
  let win;
  let peer;
  try {
    win = await openWindow(home.path, { name: 'window' });
    const seen = {};

    const welcome = await win.call('welcomeLines');
    await screenshot('protection-welcome', win);
    assert.ok(welcome.includes('PIN-locked app; TLS to a remote relay'), JSON.stringify(welcome));
    assert.ok(welcome.includes(`${await catalogueSize()} widgets for your command center`), JSON.stringify(welcome));
    seen.welcome = await win.call('pageTexts');

    await win.call('signUp', { name: 'Ada', pin: '2580' });
    assert.match(await win.call('saveRelay', { url: relay.wsUrl }), SAVED);
    await win.call('waitRelay', { status: 'connected' });
    assert.match(relay.wsUrl, /^ws:\/\/127\.0\.0\.1:/);

    // A relay user gets the chat and reads what the window says from the envelope itself.
    peer = await startPeer(relay, 'nothing-yet');
    const chatId = await win.call('openWalletChat', { address: peer.address });
    await waitFor('the chat request at the peer', () => peer.frames.find((f) => f.type === 'message-request' && f.chatId === chatId));
    peer.subscribe(chatId);
    await waitFor('the window and the peer subscribed', async () => (await relay.control('stats')).sockets.filter((s) => s.subs.includes(chatId)).length === 2);
    await win.call('say', { text: SAID });
    const frame = await waitFor('the message at the peer', () => peer.frames.find((f) => f.type === 'relay' && f.envelope?.chatId === chatId));
    assert.equal(JSON.parse(Buffer.from(frame.envelope.ciphertext, 'base64').toString('utf8')).content, SAID, 'the relay carries the text readable');
    seen.thread = await win.call('pageTexts');

    const info = await win.call('chatInfo');
    await screenshot('protection-chat-info', win);
    assert.deepEqual(info.tags, ['RELAY']);
    assert.deepEqual(info.lines, [
      { protects: false, text: 'Not end-to-end encrypted: the relay can read these messages.' },
      { protects: false, text: 'The relay runs on this machine and is reached without TLS.' },
      { protects: false, text: 'On this device the messages are kept in the app’s web storage, which is not encrypted.' },
      { protects: true, text: 'Your PIN locks the app on this device.' },
    ]);
    seen.chatInfo = await win.call('pageTexts');
    assert.match(seen.chatInfo, /Not end-to-end encrypted/);

    await win.call('payFromInfo');
    await screenshot('protection-wallet', win);
    seen.wallet = await win.call('pageTexts');

    for (const [screen, texts] of Object.entries(seen)) assert.deepEqual(claims(texts), [], `the ${screen} screen`);

    await win.call('leave');
    const { offMachine, refused } = await win.quit();
    win = null;
    assert.deepEqual(strayHosts(offMachine), []);
    assert.deepEqual(refused, [], 'nothing refused by the window policy');
  } finally {
    peer?.close();
    await win?.kill();
    await relay.stop();
    await home.remove();
  }
});
