import { after, before, beforeEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { startRelay } from '../src/relay.js';
import { post, signIn } from './helpers.js';

let relay;
before(async () => {
  relay = await startRelay({ control: true });
});
after(() => relay.close());
beforeEach(() => post(relay.httpUrl, '/__control/reset', {}));

async function ice(token) {
  const headers = token === undefined ? {} : { Authorization: `Bearer ${token}` };
  const res = await fetch(`${relay.httpUrl}/api/webrtc/ice-servers`, { headers });
  const text = await res.text();
  return { status: res.status, body: res.headers.get('content-type')?.includes('json') ? JSON.parse(text) : text };
}

test('the ICE answer needs a live token and names no outside server by default', async () => {
  const { token } = await signIn(relay.httpUrl);
  for (const [name, t] of [['no header', undefined], ['unknown token', 'nope'], ['empty', '']]) {
    assert.deepEqual(await ice(t), { status: 401, body: 'invalid or expired token' }, name);
  }
  const ok = await ice(token);
  assert.equal(ok.status, 200);
  assert.deepEqual(ok.body.iceServers, []);
  assert.equal(ok.body.turnEnabled, false);
  assert.equal(typeof ok.body.warning, 'string');
  assert.equal(typeof ok.body.ttlSeconds, 'number');
});

test('the control switch sets the answer, checks it, and reset restores the default', async () => {
  const { token } = await signIn(relay.httpUrl);
  const stun = { urls: 'stun:127.0.0.1:3478' };
  await post(relay.httpUrl, '/__control/ice-servers', { iceServers: [stun] });
  assert.deepEqual((await ice(token)).body, {
    iceServers: [stun],
    source: 'test-relay',
    turnEnabled: false,
    ttlSeconds: 3600,
    warning: null,
  });

  const turn = { urls: ['turn:127.0.0.1:3478'], username: 'u', credential: 'c' };
  await post(relay.httpUrl, '/__control/ice-servers', { iceServers: [stun, turn], warning: 'w', ttlSeconds: 60 });
  const both = (await ice(token)).body;
  assert.deepEqual([both.iceServers.length, both.turnEnabled, both.warning, both.ttlSeconds], [2, true, 'w', 60]);

  for (const bad of [{ iceServers: 'x' }, { iceServers: [{ urls: 'http://x' }] }, { iceServers: [], turnEnabled: 1 }]) {
    assert.equal((await post(relay.httpUrl, '/__control/ice-servers', bad)).status, 400, JSON.stringify(bad));
  }
  assert.equal((await ice(token)).body.iceServers.length, 2, 'a refused switch keeps the answer');

  await post(relay.httpUrl, '/__control/reset', {});
  const again = await signIn(relay.httpUrl);
  assert.deepEqual((await ice(again.token)).body.iceServers, []);
});

test('the route fails on request through the failure switch', async () => {
  const { token } = await signIn(relay.httpUrl);
  await post(relay.httpUrl, '/__control/fail', { route: '/api/webrtc/ice-servers', status: 503, body: 'no ice', count: 1 });
  assert.deepEqual(await ice(token), { status: 503, body: 'no ice' });
  assert.equal((await ice(token)).status, 200);
});

test('without --control the answer cannot be changed', async () => {
  const plain = await startRelay();
  try {
    assert.equal((await post(plain.httpUrl, '/__control/ice-servers', { iceServers: [] })).status, 404);
  } finally {
    await plain.close();
  }
});
