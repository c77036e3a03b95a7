import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openApp } from './harness.mjs';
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
