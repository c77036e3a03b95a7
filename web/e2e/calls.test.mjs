// Calls between two Chromium windows through the test relay, media on loopback only: voice and
// video reach "Call active", Decline and End reach the caller, two people calling each other
// at once end in one call, and a page without WebRTC declines a ring with its reason.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { callPanel, callStatus, openCallPair, statusShown, withoutWebRtc } from './callPair.mjs';
import { eventually, startTestRelay } from './testRelay.mjs';

let relay;
before(async () => {
  relay = await startTestRelay();
});
after(() => relay.stop());

async function withPair(body) {
  await relay.control('reset', {});
  const apps = await openCallPair(relay);
  try {
    await body(apps);
    for (const app of apps) assert.deepEqual(app.errors, []);
  } finally {
    for (const app of apps) await app.close();
  }
}

const button = (page, name) => page.getByRole('button', { name, exact: true });

test('a voice call reaches "Call active" on both sides, and End reaches the other as "Call ended"', () =>
  withPair(async ([ada, bea]) => {
    await button(ada.page, 'Call').click();
    await statusShown(ada.page, 'Calling voice');
    await statusShown(bea.page, 'Incoming voice call');
    const accept = callPanel(bea.page).getByRole('button', { name: 'Accept' });
    await eventually(() => accept.isEnabled());
    await accept.click();
    await statusShown(bea.page, 'Call active');
    await statusShown(ada.page, 'Call active');
    assert.equal(await callPanel(ada.page).locator('video').count(), 2, 'a remote stream brings the tiles to a voice call');

    await callPanel(ada.page).getByRole('button', { name: 'End' }).click();
    assert.equal(await callPanel(ada.page).count(), 0);
    await statusShown(bea.page, 'Call ended');
    await callPanel(bea.page).getByRole('button', { name: 'End' }).click();
    assert.equal(await button(bea.page, 'Call').isEnabled(), true);
  }));

test('a video call shows the other side\'s picture on both; Decline reaches the caller as "Call rejected"', () =>
  withPair(async ([ada, bea]) => {
    await button(ada.page, 'Video call').click();
    await statusShown(bea.page, 'Incoming video call');
    const accept = callPanel(bea.page).getByRole('button', { name: 'Accept' });
    await eventually(() => accept.isEnabled());
    await accept.click();
    for (const app of [ada, bea]) {
      await statusShown(app.page, 'Call active');
      await eventually(() => app.page.evaluate(() => document.querySelector('video[data-tile="Peer video"]')?.videoWidth > 0), { timeout: 20_000 });
    }
    await callPanel(bea.page).getByRole('button', { name: 'End' }).click();
    await statusShown(ada.page, 'Call ended');
    await callPanel(ada.page).getByRole('button', { name: 'End' }).click();

    await button(ada.page, 'Call').click();
    await statusShown(bea.page, 'Incoming voice call');
    await callPanel(bea.page).getByRole('button', { name: 'Decline' }).click();
    await statusShown(ada.page, 'Call rejected');
    await callPanel(ada.page).getByRole('button', { name: 'End' }).click();
    assert.equal(await callPanel(ada.page).count(), 0);
  }));

test('both calling at once end in one call: the call with the higher id gives way, and the other side answers the one left', () =>
  withPair(async ([ada, bea]) => {
    // Both ICE lookups are held until both have pressed Call, so neither ring can arrive first.
    const held = [];
    let release;
    const bothPressed = new Promise((r) => (release = r));
    for (const app of [ada, bea]) {
      await app.context.route(`${relay.httpUrl}/api/webrtc/ice-servers`, async (route) => {
        held.push(route);
        if (held.length === 2) release();
        await bothPressed;
        await route.continue();
      });
    }
    await Promise.all([button(ada.page, 'Call').click(), button(bea.page, 'Call').click()]);
    await bothPressed;
    const settled = new Set(['Incoming voice call|Calling voice', 'Calling voice|Incoming voice call']);
    const shown = async () => (await Promise.all([ada, bea].map((app) => callStatus(app.page).textContent()))).join('|');
    await eventually(async () => settled.has(await shown()), { timeout: 20_000 });
    const callee = (await shown()).startsWith('Incoming') ? ada : bea;
    await callPanel(callee.page).getByRole('alert').filter({ hasText: 'You both called at once: their call rings here instead of yours.' }).waitFor();
    const accept = callPanel(callee.page).getByRole('button', { name: 'Accept' });
    await eventually(() => accept.isEnabled());
    await accept.click();
    for (const app of [ada, bea]) await statusShown(app.page, 'Call active');
    for (const app of [ada, bea]) {
      await app.context.unroute(`${relay.httpUrl}/api/webrtc/ice-servers`);
      if (await callPanel(app.page).count()) await callPanel(app.page).getByRole('button', { name: 'End' }).click();
    }

    await button(bea.page, 'Call').click();
    const acceptNext = callPanel(ada.page).getByRole('button', { name: 'Accept' });
    await eventually(() => acceptNext.isEnabled());
    await acceptNext.click();
    await statusShown(ada.page, 'Call active');
    await statusShown(bea.page, 'Call active');
  }));

test('leaving the thread during a call ends it for both at once, and the leaver is told', () =>
  withPair(async ([ada, bea]) => {
    await button(ada.page, 'Call').click();
    const accept = callPanel(bea.page).getByRole('button', { name: 'Accept' });
    await eventually(() => accept.isEnabled());
    await accept.click();
    await statusShown(ada.page, 'Call active');
    await statusShown(bea.page, 'Call active');

    await ada.page.getByRole('button', { name: 'Settings', exact: true }).click();
    await ada.page.getByRole('status').filter({ hasText: 'Call ended: you left its chat.' }).waitFor();
    await statusShown(bea.page, 'Call ended');
  }));

test('a ring while the chat is off screen shows a toast that opens the chat on the incoming call', () =>
  withPair(async ([ada, bea]) => {
    await bea.page.getByRole('button', { name: 'Hub', exact: true }).click();
    await bea.page.locator('.vesk-thread').waitFor({ state: 'detached' });
    await button(ada.page, 'Video call').click();
    const toast = bea.page.getByRole('status').filter({ hasText: 'Incoming video call in Ada: click to open' });
    await toast.click();
    await statusShown(bea.page, 'Incoming video call');
    const accept = callPanel(bea.page).getByRole('button', { name: 'Accept' });
    await eventually(() => accept.isEnabled());
    await accept.click();
    await statusShown(bea.page, 'Call active');
    await statusShown(ada.page, 'Call active');
    await callPanel(bea.page).getByRole('button', { name: 'End' }).click();
    await statusShown(ada.page, 'Call ended');
  }));

test('a ring to a page without WebRTC is declined at once with the reason: the caller is told why, the callee by a toast', () =>
  withPair(async ([ada, bea]) => {
    await withoutWebRtc(bea, 'Ada', relay);
    assert.equal(await button(bea.page, 'Call').isDisabled(), true);
    await button(ada.page, 'Call').click();
    await statusShown(ada.page, 'Call declined');
    await callPanel(ada.page).getByRole('alert').filter({ hasText: 'Their app cannot take calls on that device: its window has no WebRTC.' }).waitFor();
    await bea.page
      .getByRole('status')
      .filter({ hasText: 'Declined a voice call in Ada: this window cannot take calls on this device (its web view has no WebRTC).' })
      .waitFor();
    assert.equal(await callPanel(bea.page).count(), 0, 'nothing rings where it cannot be answered');
  }));
