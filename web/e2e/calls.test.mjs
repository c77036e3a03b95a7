// Calls between two Chromium windows through the test relay, media on loopback only: voice and
// video reach "Call active", Decline and End reach the caller, and two people calling each other
// at once both end up free again.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { callPanel, callStatus, openCallPair, statusShown } from './callPair.mjs';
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

test('both calling at once: neither call hangs, and a call after it connects', () =>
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
    // A ring that finds the other side dialing is refused. Either both rings are, and both calls
    // end; or one side's call was refused before the other's ring reached it, which then finds it
    // free and rings there as an incoming call.
    const settled = new Set(['Call rejected|Call rejected', 'Incoming voice call|Calling voice', 'Calling voice|Incoming voice call']);
    const shown = async () => (await Promise.all([ada, bea].map((app) => callStatus(app.page).textContent()))).join('|');
    await eventually(async () => settled.has(await shown()), { timeout: 20_000 });
    const callee = (await shown()).startsWith('Incoming') ? ada : (await shown()).endsWith('Incoming voice call') ? bea : null;
    if (callee) {
      await callPanel(callee.page).getByRole('button', { name: 'Accept' }).click();
      for (const app of [ada, bea]) await statusShown(app.page, 'Call active');
    }
    for (const app of [ada, bea]) {
      await app.context.unroute(`${relay.httpUrl}/api/webrtc/ice-servers`);
      if (await callPanel(app.page).count()) await callPanel(app.page).getByRole('button', { name: 'End' }).click();
    }

    await button(bea.page, 'Call').click();
    const accept = callPanel(ada.page).getByRole('button', { name: 'Accept' });
    await eventually(() => accept.isEnabled());
    await accept.click();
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
