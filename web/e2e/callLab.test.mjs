// The call lab against the real test relay: the probe, the framed page and the peer link.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { authenticatedStorage, openApp } from './harness.mjs';
import { startTestRelay } from './testRelay.mjs';

let relay;
before(async () => {
  relay = await startTestRelay();
});
after(() => relay.stop());

test('the call lab frames the relay page for its room and shows the relay ready', async () => {
  const storage = { ...authenticatedStorage(), 'vesk-settings': JSON.stringify({ state: { relayServerUrl: relay.wsUrl }, version: 0 }) };
  const app = await openApp({ storage, allowOrigins: [relay.httpUrl], shell: { load_wallet_key: { value: null } } });
  try {
    const { page } = app;
    await page.getByRole('button', { name: 'Hub', exact: true }).click();
    await page.getByRole('button', { name: 'Call Lab' }).click();
    await page.getByTestId('call-lab-screen').waitFor();
    await page.getByLabel('Call lab room').fill('team room/1');
    await page.getByTestId('call-lab-pill-lab').filter({ hasText: /live/ }).waitFor();
    await page.getByTestId('call-lab-pill-frame').filter({ hasText: 'loaded' }).waitFor();
    const frame = page.frameLocator('iframe[title="VESK Call Lab"]');
    assert.equal(await frame.locator('[data-key="room"]').textContent(), 'team-room-1');
    assert.equal(await frame.locator('[data-key="role"]').textContent(), 'mac');
    assert.equal(await page.getByTestId('call-lab-pill-relay').getAttribute('data-tone'), 'ready');
    const peer = page.getByRole('button', { name: 'Copy peer ios Call Lab link' });
    assert.equal(await peer.getAttribute('data-peer-url'), `${relay.httpUrl}/call-lab?room=team-room-1&role=ios&mode=video&theme=dark`);
    await page.getByAltText('Peer Call Lab QR').waitFor();
    if (process.env.VESK_SCREENSHOT) await page.screenshot({ path: process.env.VESK_SCREENSHOT });
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
  }
});
