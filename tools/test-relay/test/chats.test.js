import { after, before, beforeEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { startRelay } from '../src/relay.js';
import { walletChatId } from '../src/chats/walletChatId.js';
import { connect, envelope, post, signIn } from './helpers.js';

let relay;
before(async () => {
  relay = await startRelay({ control: true });
});
after(() => relay.close());
beforeEach(() => post(relay.httpUrl, '/__control/reset', {}));

const kex = () => randomBytes(32).toString('base64');

function requestBody(from, to, over = {}) {
  const chatId = walletChatId(from.address, to.address);
  return {
    token: from.token,
    senderDeviceId: from.deviceId,
    peerWalletAddress: to.address,
    chatId,
    kexPublicKey: kex(),
    introEnvelope: envelope(from, chatId, 'intro-1', 'Requesting a secure VESK chat.'),
    ...over,
  };
}

test('the chat id: symmetric, any case, version and variant digits', () => {
  const a = '0xAbCdEf0000000000000000000000000000000001';
  const b = '0x00000000000000000000000000000000000000ff';
  assert.equal(walletChatId(a, b), 'fc271c06-811c-48fa-85bd-9cc9f6c9c50b');
  assert.equal(walletChatId(b.toUpperCase().replace('0X', '0x'), ` ${a.toLowerCase()} `), walletChatId(a, b));
});

test('a request opens the chat for both wallets: the intro first, a request to the peer, a state to the requester', async () => {
  const [alice, bob] = [await signIn(relay.httpUrl), await signIn(relay.httpUrl)];
  const [aliceSock, bobSock] = [await connect(relay, alice), await connect(relay, bob)];
  const body = requestBody(alice, bob);
  const res = await post(relay.httpUrl, '/api/chats/request-wallet', body);
  assert.equal(res.status, 200, res.text);
  const request = await bobSock.next((f) => f.type === 'message-request');
  assert.equal(request.chatId, body.chatId);
  assert.equal(request.fromWalletAddress, alice.address);
  assert.equal((await aliceSock.next((f) => f.type === 'contact-state')).chatId, body.chatId);
  const sync = await fetch(`${relay.httpUrl}/api/sync/${bob.deviceId}?since=0&token=${bob.token}`).then((r) => r.json());
  assert.deepEqual(sync.records.map((r) => r.envelope.messageId), ['intro-1']);
  // The same request again stores the intro once.
  assert.equal((await post(relay.httpUrl, '/api/chats/request-wallet', body)).status, 200);
  assert.equal(relay.stats().records, 1);
  aliceSock.ws.close();
  bobSock.ws.close();
});

test('what the request claims is checked; a refusal stores nothing', async () => {
  const [alice, bob, eve] = [await signIn(relay.httpUrl), await signIn(relay.httpUrl), await signIn(relay.httpUrl)];
  const chatId = walletChatId(alice.address, bob.address);
  const cases = [
    ['bad JSON', '{', 400, /not JSON/],
    ['a missing field', (({ chatId: _c, ...rest }) => rest)(requestBody(alice, bob)), 400, /chatId is required/],
    ['an unknown token', requestBody(alice, bob, { token: 'nope' }), 401, /token/],
    ["another wallet's device", requestBody(alice, bob, { senderDeviceId: eve.deviceId }), 403, /device/],
    ['a chat id of other wallets', requestBody(alice, bob, { chatId: walletChatId(alice.address, eve.address) }), 400, /chatId/],
    ['an intro from someone else', requestBody(alice, bob, { introEnvelope: envelope(eve, chatId, 'i') }), 400, /not from this wallet/],
    ['an intro of another chat', requestBody(alice, bob, { introEnvelope: envelope(alice, 'other', 'i') }), 400, /not an envelope of this chat/],
    ['oneself as the peer', requestBody(alice, alice), 400, /another wallet/],
    ['a bad key', requestBody(alice, bob, { kexPublicKey: 'short' }), 400, /kexPublicKey/],
  ];
  for (const [why, body, status, text] of cases) {
    const res = await post(relay.httpUrl, '/api/chats/request-wallet', body);
    assert.equal(res.status, status, why);
    assert.match(res.text, text, why);
    assert.match(res.headers.get('content-type'), /text\/plain/, why);
  }
  assert.equal(relay.stats().records, 0);
});
