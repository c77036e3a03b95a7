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

const get = async (path) => {
  const res = await fetch(relay.httpUrl + path);
  return { status: res.status, text: await res.text() };
};

test('resolve: unknown names 404 with QIV_NAME_NOT_FOUND, bad names 400 with the rule', async () => {
  assert.deepEqual(await get('/api/qiv/resolve/ghost.qiv'), { status: 404, text: 'QIV_NAME_NOT_FOUND: ghost.qiv' });
  assert.deepEqual(await get('/api/qiv/resolve/peer.eth'), { status: 400, text: 'QIV names must use the .qiv suffix.' });
  assert.equal((await get('/api/qiv/resolve/%E0%A4%A')).status, 400);
});

test('claimed names resolve with the source the switch sets; the settings switch', async () => {
  const user = await signIn(relay.httpUrl);
  const claim = await post(relay.httpUrl, '/api/qiv/claim', { token: user.token, name: 'Ada-9', walletAddress: user.address });
  assert.equal(claim.status, 200);
  assert.equal(claim.json.record.name, 'ada-9.qiv');
  let answer = JSON.parse((await get('/api/qiv/resolve/%40ada-9')).text);
  assert.equal(answer.source, 'relay');
  await post(relay.httpUrl, '/__control/qiv-source', { source: 'onchain' });
  answer = JSON.parse((await get('/api/qiv/resolve/ada-9.qiv')).text);
  assert.equal(answer.source, 'onchain');
  assert.equal(answer.record.walletAddress, user.address);

  const config = JSON.parse((await get('/api/qiv/registry')).text);
  assert.deepEqual(config.abi, ['error QivNameNotFound(string label)']);
  assert.equal(config.onchainEnabled, false);
  assert.equal((await post(relay.httpUrl, '/__control/qiv-config', { bogus: 1 })).status, 400);
  await post(relay.httpUrl, '/__control/qiv-config', { onchainEnabled: true, chainId: 31337 });
  assert.equal(JSON.parse((await get('/api/qiv/registry')).text).chainId, 31337);
});

test('mine needs a live token', async () => {
  assert.equal((await get('/api/qiv/mine?token=nope')).status, 401);
});
