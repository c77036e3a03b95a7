import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { startRelay } from '../src/relay.js';

let relay;
before(async () => {
  relay = await startRelay({ control: true });
});
after(() => relay.close());

test('the call-lab page shows its query as text, never markup', async () => {
  const query = new URLSearchParams({ room: '<img src=x onerror=alert(1)>', role: 'ios', mode: 'voice', theme: '"dark"' });
  const res = await fetch(`${relay.httpUrl}/call-lab?${query}`, { headers: { Accept: 'text/html' } });
  assert.equal(res.status, 200);
  assert.match(res.headers.get('content-type'), /^text\/html/);
  const page = await res.text();
  assert.ok(!page.includes('<img'));
  assert.ok(page.includes('<dd data-key="room">&lt;img src=x onerror=alert(1)&gt;</dd>'));
  assert.ok(page.includes('<dd data-key="theme">&quot;dark&quot;</dd>'));
  assert.ok(page.includes('<dd data-key="role">ios</dd>'));
  // The probe asks without a query: still 200.
  assert.equal((await fetch(`${relay.httpUrl}/call-lab`)).status, 200);
});
