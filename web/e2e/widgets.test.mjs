import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdir } from 'node:fs/promises';
import { join } from 'node:path';
import { authenticatedStorage, DIST_DIR, openApp } from './harness.mjs';
import { startFakeServices } from './fakeServices.mjs';

test('every outside origin reaches the loopback fake and nothing else leaves the page', async () => {
  const fake = await startFakeServices();
  fake.set('publicIp', { failTimes: 1 });
  const app = await openApp({ shell: { app_status: { value: { initialized: false } } }, services: fake });
  try {
    const seen = await app.page.evaluate(async () => {
      const get = (u) => fetch(u).then((r) => r.status + ':' + r.headers.get('content-type'), (e) => 'failed:' + e.name);
      return {
        first: await get('https://api.ipify.org/?format=json'),
        second: await fetch('https://api.ipify.org/?format=json').then((r) => r.json()),
        unknownPath: await get('https://api.coingecko.com/api/v3/ping'),
        elsewhere: await get('https://example.com/'),
      };
    });
    assert.deepEqual(seen, {
      first: '503:text/plain',
      second: { ip: '203.0.113.7' },
      unknownPath: '404:text/plain',
      elsewhere: 'failed:TypeError',
    });
    assert.deepEqual(fake.requests.map((r) => `${r.service} ${r.path}`), [
      'publicIp /?format=json',
      'publicIp /?format=json',
      'cryptoPrices /api/v3/ping',
    ]);
  } finally {
    await app.close();
    await fake.close();
  }
});

const SIGNED_IN = { app_status: { value: { initialized: true } } };

async function withHub(options, body) {
  const fake = await startFakeServices();
  const app = await openApp({ viewport: { width: 1180, height: 780 }, storage: authenticatedStorage(), shell: SIGNED_IN, services: fake, ...options(fake) });
  try {
    await app.page.locator('.vk-shell').waitFor();
    await app.page.getByRole('button', { name: 'Hub', exact: true }).click();
    await body(app.page, fake);
    assert.deepEqual(app.errors, []);
  } finally {
    await app.close();
    await fake.close();
  }
}

test('installs from the store, shows the card, opens it in the panel and uninstalls it', () =>
  withHub(() => ({}), async (page) => {
    await page.getByText('No widgets installed').waitFor();
    await page.getByRole('button', { name: 'Browse App Store' }).click();
    await page.getByRole('button', { name: 'Install Calculator' }).first().click();
    await page.getByRole('button', { name: 'Installed ✓ Calculator' }).first().waitFor();
    await page.getByRole('button', { name: 'Back to Hub' }).click();
    const card = page.locator('[data-hub-card="calculator"]');
    await card.waitFor();
    assert.match(await page.locator('header').filter({ hasText: 'installed' }).innerText(), /1 installed[\s\S]*1 enabled[\s\S]*1 pinned to chats/);
    // Keyboard alone: focus the card, open it, open its menu.
    await card.focus();
    await page.keyboard.press('Enter');
    await page.locator('[data-hub-runtime="calculator"] [data-widget-zone="board"]').waitFor();
    await card.focus();
    await settled(page); // focusing scrolls the card into view, and a scroll closes menus
    await page.keyboard.press('Shift+F10');
    await page.getByRole('menuitem', { name: /Uninstall/ }).waitFor();
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await page.getByText('Calculator uninstalled').waitFor();
    await page.getByText('No widgets installed').waitFor();
    assert.equal(await page.locator('[data-hub-runtime]').count(), 0);
  }));

test('keeps the context menu 8 px inside the viewport at the bottom-right corner', () =>
  withHub(
    () => ({ viewport: { width: 900, height: 600 }, storage: { ...authenticatedStorage(), 'vesk-widgets': widgets(['calculator']) } }),
    async (page) => {
      await page.locator('[data-hub-card="calculator"]').waitFor();
      await page.evaluate(() =>
        document.querySelector('[data-hub-card="calculator"]').dispatchEvent(new MouseEvent('contextmenu', { clientX: 897, clientY: 597, bubbles: true, cancelable: true })),
      );
      const box = await page.locator('[data-context-menu]').boundingBox();
      assert.equal(Math.round(box.x + box.width), 900 - 8);
      assert.equal(Math.round(box.y + box.height), 600 - 8);
      await page.mouse.click(20, 20);
      assert.equal(await page.locator('[data-context-menu]').count(), 0);
    },
  ));

test('the VPN widget shows the fake address service, and unknown while it fails', () =>
  withHub(
    (fake) => {
      fake.serve('publicIp', '/', { body: { ip: '198.51.100.23' } });
      return { storage: { ...authenticatedStorage(), 'vesk-widgets': widgets(['vpn-status']) }, shell: { ...SIGNED_IN, system_vpn_status: { value: { vpn_active: true, vpn_interface: 'utun4', services: [] } } } };
    },
    async (page, fake) => {
      const ip = page.locator('[data-hub-card="vpn-status"] [data-public-ip]');
      await ip.filter({ hasText: '198.51.100.23' }).waitFor();
      assert.ok(await page.locator('[data-hub-card="vpn-status"]').getByText('utun4').isVisible());
      assert.ok(fake.requests.some((r) => r.service === 'publicIp' && r.path === '/?format=json'));
      fake.set('publicIp', { status: 500 });
      await page.locator('[data-hub-card="vpn-status"]').click(); // the panel mounts a second instance
      await page.locator('[data-hub-runtime="vpn-status"] [data-public-ip]').filter({ hasText: 'unknown' }).waitFor();
    },
  ));

test('a file of widget modules whose fetch failed is fetched again by the next import', async () => {
  const app = await openApp({ shell: { app_status: { value: { initialized: false } } } });
  try {
    const requests = [];
    let failures = 1;
    await app.context.route(/\/assets\/widgets-system-[^/]*\.js$/, (route) => {
      requests.push(route.request().url());
      return failures-- > 0 ? route.abort('failed') : route.continue();
    });
    const chunk = (await readdir(join(DIST_DIR, 'assets'))).find((f) => /^widgets-system-.*\.js$/.test(f));
    const outcomes = await app.page.evaluate(async (name) => {
      const once = () => import(`./assets/${name}`).then(() => 'loaded', () => 'failed');
      return [await once(), await once()];
    }, chunk);
    assert.deepEqual(outcomes, ['failed', 'loaded']);
    assert.equal(requests.length, 2);
  } finally {
    await app.close();
  }
});

/** Resolves once the hub's (smooth) scrolling has come to rest for a few frames. */
function settled(page) {
  return page.evaluate(
    () =>
      new Promise((ok) => {
        const el = document.querySelector('[data-screen="hub-home"]');
        let last = -1;
        let still = 0;
        const frame = () => {
          still = el.scrollTop === last ? still + 1 : 0;
          last = el.scrollTop;
          if (still >= 3) ok();
          else requestAnimationFrame(frame);
        };
        requestAnimationFrame(frame);
      }),
  );
}

function widgets(installed) {
  return JSON.stringify({ state: { installedWidgets: installed, enabledWidgets: [], favoriteWidgets: [], board: [], widgetData: {} }, version: 0 });
}
