import { after, before, beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { fileURLToPath } from 'node:url';
import { Wallet } from 'ethers';
import { startRelay } from '../src/relay.js';
import { CHALLENGE_TTL_MS, createState, issueChallenge } from '../src/state.js';
import { connect, envelope, openSocket, post, settle, signIn } from './helpers.js';

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

let relay;
before(async () => {
  relay = await startRelay({ control: true });
});
after(() => relay.close());
beforeEach(() => post(relay.httpUrl, '/__control/reset', {}));

describe('wallet login and devices', () => {
  test('a signed challenge gives a token, and the token registers a device', async () => {
    const user = await signIn(relay.httpUrl);
    assert.match(user.token, /^[0-9a-f]{64}$/);
    assert.match(user.deviceId, UUID_V4);
    const [device] = relay.stats().devices;
    assert.deepEqual(device, {
      deviceId: user.deviceId,
      wallet: user.address,
      deviceName: 'test-device',
      platform: 'desktop',
      kexPublicKey: null,
    });
  });

  test('verification refuses what was not signed by the challenged wallet, once', async () => {
    const wallet = Wallet.createRandom();
    const other = Wallet.createRandom();
    const ask = async () =>
      (await post(relay.httpUrl, '/api/wallet/challenge', { walletAddress: wallet.address })).json.message;
    const cases = [
      ['signed by another wallet', async (m) => ({ message: m, signature: await other.signMessage(m) }), 401],
      ['message never issued', async () => ({ message: 'hello', signature: await wallet.signMessage('hello') }), 401],
      ['garbage signature', async (m) => ({ message: m, signature: '0x1234' }), 401],
      ['missing signature', async (m) => ({ message: m }), 400],
    ];
    for (const [name, make, status] of cases) {
      const body = await make(await ask());
      const res = await post(relay.httpUrl, '/api/wallet/verify', { walletAddress: wallet.address, ...body });
      assert.equal(res.status, status, name);
    }
    const message = await ask();
    const signature = await wallet.signMessage(message);
    const body = { walletAddress: wallet.address, message, signature };
    const first = await post(relay.httpUrl, '/api/wallet/verify', body);
    assert.equal(first.status, 200);
    assert.equal(first.json.expiresInMs, 86_400_000);
    const replay = await post(relay.httpUrl, '/api/wallet/verify', body);
    assert.deepEqual([replay.status, replay.text], [401, 'unknown or expired challenge']);
  });

  test('bad requests are refused with a readable text', async () => {
    const cases = [
      ['/api/wallet/challenge', { walletAddress: '0x12' }, 400, 'walletAddress is not an EVM address'],
      ['/api/wallet/challenge', '{not json', 400, 'request body is not JSON'],
      ['/api/wallet/challenge', '[1]', 400, 'request body must be a JSON object'],
      ['/api/devices/register', { token: 'nope', deviceName: 'x', platform: 'desktop' }, 401, 'invalid or expired token'],
    ];
    for (const [path, body, status, text] of cases) {
      const res = await post(relay.httpUrl, path, body);
      assert.deepEqual([res.status, res.text], [status, text], path);
    }
  });
});

describe('sockets', () => {
  test('a socket needs a token and a device of the same wallet; a probe needs neither', async () => {
    const a = await signIn(relay.httpUrl);
    const b = await signIn(relay.httpUrl);
    for (const query of [{ token: a.token, deviceId: b.deviceId }, { token: 'x', deviceId: a.deviceId }, {}]) {
      await assert.rejects(openSocket(relay.wsUrl, query), /upgrade refused: 401/);
    }
    const probe = await openSocket(relay.wsUrl, { probe: '1' });
    probe.send({ type: 'ping' });
    assert.deepEqual(await probe.next(), { type: 'pong' });
    probe.ws.close();
  });

  test('relay frames reach the chat\'s other subscribers with the sender\'s device id', async () => {
    const a = await signIn(relay.httpUrl);
    const b = await signIn(relay.httpUrl);
    const [sa, sb] = await Promise.all([connect(relay, a), connect(relay, b)]);
    sa.send({ type: 'subscribe', chatId: 'chat-1' });
    sb.send({ type: 'subscribe', chatId: 'chat-1' });
    sb.send({ type: 'subscribe', chatId: 'chat-1' }); // repeated subscribe is harmless
    await Promise.all([settle(sa), settle(sb)]);

    const env = envelope(a, 'chat-1', 'm1', 'hello b');
    sa.send({ type: 'relay', chatId: 'chat-1', envelope: env });
    assert.deepEqual(await sb.next(), { type: 'relay', chatId: 'chat-1', envelope: env, senderDeviceId: a.deviceId });

    sb.send({ type: 'receipt', chatId: 'chat-1', messageId: 'm1', status: 'read' });
    assert.deepEqual(await sa.next(), { type: 'receipt', chatId: 'chat-1', messageId: 'm1', status: 'read' });

    const signal = { callId: 'k1', chatId: 'chat-1', fromDeviceId: b.deviceId, mode: 'voice', event: 'offer', ts: 1, sdp: 'v=0\r\n' };
    sb.send({ type: 'webrtc-signal', chatId: 'chat-1', signal });
    assert.deepEqual(await sa.next(), { type: 'webrtc-signal', chatId: 'chat-1', signal });

    await settle(sa);
    assert.deepEqual(sa.frames, [], 'the sender gets no echo of its own frames');
    sa.ws.close();
    sb.ws.close();
  });

  test('frames that are malformed or speak for someone else are refused and go nowhere', async () => {
    const a = await signIn(relay.httpUrl);
    const b = await signIn(relay.httpUrl);
    const [sa, sb] = await Promise.all([connect(relay, a), connect(relay, b)]);
    sb.send({ type: 'subscribe', chatId: 'c' });
    sa.send({ type: 'subscribe', chatId: 'c' });
    await Promise.all([settle(sa), settle(sb)]);
    const forged = { ...envelope(a, 'c', 'm1'), senderId: b.address };
    const bad = [
      [{ type: 'relay', chatId: 'c', envelope: forged }, 'envelope sender is not this session'],
      [{ type: 'relay', chatId: 'c', envelope: { ...envelope(a, 'c', 'm2'), chatId: 'other' } }, 'relay needs a chatId and a matching envelope'],
      [{ type: 'relay', chatId: 'c', envelope: { ...envelope(a, 'c', 'm3'), timestamp: '1' } }, 'relay needs a chatId and a matching envelope'],
      [{ type: 'receipt', chatId: 'c', messageId: 'm1', status: 'sent' }, 'receipt needs a chatId, a messageId and a status of delivered or read'],
      [{ type: 'receipt', chatId: 'elsewhere', messageId: 'm1', status: 'read' }, 'not a member of this chat'],
      [{ type: 'subscribe' }, 'subscribe needs a chatId'],
    ];
    for (const [frame, error] of bad) {
      sa.send(frame);
      assert.deepEqual(await sa.next(), { type: 'error', error }, JSON.stringify(frame));
    }
    sa.ws.send('not json');
    assert.deepEqual(await sa.next(), { type: 'error', error: 'frame is not JSON' });
    sa.send({ type: 'no-such-frame' });
    await settle(sb);
    assert.deepEqual(sb.frames, []);
    assert.equal(relay.stats().records, 0);
    sa.ws.close();
    sb.ws.close();
  });

  test('a message id another sender already used is refused, not dropped in silence', async () => {
    const a = await signIn(relay.httpUrl);
    const b = await signIn(relay.httpUrl);
    const [sa, sb] = await Promise.all([connect(relay, a), connect(relay, b)]);
    sa.send({ type: 'subscribe', chatId: 'c' });
    sb.send({ type: 'subscribe', chatId: 'c' });
    await Promise.all([settle(sa), settle(sb)]);
    const first = envelope(a, 'c', 'm1', 'from a');
    sa.send({ type: 'relay', chatId: 'c', envelope: first });
    await sb.next((f) => f.type === 'relay');
    sb.send({ type: 'relay', chatId: 'c', envelope: envelope(b, 'c', 'm1', 'from b') });
    assert.deepEqual(await sb.next(), {
      type: 'error',
      error: 'message id is already used in this chat by another sender',
    });
    // The owner's resend is still stored once and quietly; the same id in another chat is free.
    sa.send({ type: 'relay', chatId: 'c', envelope: first });
    sb.send({ type: 'subscribe', chatId: 'd' });
    sb.send({ type: 'relay', chatId: 'd', envelope: envelope(b, 'd', 'm1', 'elsewhere') });
    await Promise.all([settle(sa), settle(sb)]);
    assert.deepEqual(sa.frames, []);
    assert.equal(relay.stats().records, 2);
    sa.ws.close();
    sb.ws.close();
  });
});

describe('relay state', () => {
  test('challenges that expired are removed when the next one is issued', () => {
    let t = 1_000_000;
    const state = createState({ now: () => t });
    issueChallenge(state, '0xA');
    issueChallenge(state, '0xB');
    t += CHALLENGE_TTL_MS + 1;
    const fresh = issueChallenge(state, '0xC');
    assert.deepEqual([...state.challenges.keys()], [fresh]);
  });
});

describe('sync', () => {
  test('records, receipts and tombstones after the cursor, for members only', async () => {
    const a = await signIn(relay.httpUrl);
    const b = await signIn(relay.httpUrl);
    const outsider = await signIn(relay.httpUrl);
    const [sa, sb] = await Promise.all([connect(relay, a), connect(relay, b)]);
    sb.send({ type: 'subscribe', chatId: 'c' });
    await settle(sb);
    sb.ws.close();

    const m1 = envelope(a, 'c', 'm1', 'one');
    const m2 = envelope(a, 'c', 'm2', 'two');
    sa.send({ type: 'relay', chatId: 'c', envelope: m1 });
    sa.send({ type: 'relay', chatId: 'c', envelope: m1 }); // a resend is stored once
    sa.send({ type: 'relay', chatId: 'c', envelope: m2 });
    sa.send({ type: 'receipt', chatId: 'c', messageId: 'b-msg', status: 'delivered' });
    await settle(sa);

    const sync = async (user, since) =>
      (await fetch(`${relay.httpUrl}/api/sync/${user.deviceId}?since=${since}&token=${user.token}`)).json();
    const first = await sync(b, '0');
    assert.deepEqual(first, {
      records: [
        { chatId: 'c', envelope: m1, senderDeviceId: a.deviceId },
        { chatId: 'c', envelope: m2, senderDeviceId: a.deviceId },
      ],
      receipts: [{ chatId: 'c', messageId: 'b-msg', status: 'delivered' }],
      tombstones: [],
      cursor: 3,
    });

    await post(relay.httpUrl, '/__control/delete', { chatId: 'c', messageId: 'm2' });
    const later = await sync(b, String(first.cursor));
    assert.deepEqual(later, { records: [], receipts: [], tombstones: [{ chatId: 'c', messageId: 'm2' }], cursor: 4 });
    assert.deepEqual((await sync(b, '0')).records.map((r) => r.envelope.messageId), ['m1'], 'a deleted record is gone');
    assert.deepEqual(await sync(outsider, '0'), { records: [], receipts: [], tombstones: [], cursor: 4 });

    const refused = [
      [`/api/sync/${b.deviceId}?since=0&token=${a.token}`, 401],
      [`/api/sync/${b.deviceId}?since=abc&token=${b.token}`, 400],
      [`/api/sync/%E0%A4%A?since=0&token=${b.token}`, 400], // not percent-encoding: no 500
    ];
    for (const [path, status] of refused) assert.equal((await fetch(relay.httpUrl + path)).status, status, path);
    sa.ws.close();
  });
});

describe('test switches and CORS', () => {
  test('a failed route answers the given status and body for the given count', async () => {
    await post(relay.httpUrl, '/__control/fail', { route: '/health', status: 503, body: 'down', count: 2 });
    const statuses = [];
    for (let i = 0; i < 3; i += 1) {
      const res = await fetch(`${relay.httpUrl}/health`);
      statuses.push([res.status, await res.text()]);
    }
    assert.deepEqual(statuses, [[503, 'down'], [503, 'down'], [200, '{"ok":true}']]);
  });

  test('dropped pongs, closed sockets and injected frames', async () => {
    const a = await signIn(relay.httpUrl);
    const sa = await connect(relay, a);
    await post(relay.httpUrl, '/__control/drop-pongs', { on: true });
    sa.send({ type: 'ping' });
    await assert.rejects(sa.next((f) => f.type === 'pong', 300));
    await post(relay.httpUrl, '/__control/drop-pongs', { on: false });
    await settle(sa);

    const injected = await post(relay.httpUrl, '/__control/inject', { deviceId: a.deviceId, frame: { type: 'x', n: 1 } });
    assert.deepEqual(injected.json, { sent: 1 });
    assert.deepEqual(await sa.next(), { type: 'x', n: 1 });

    const closed = await post(relay.httpUrl, '/__control/close-sockets', {});
    assert.deepEqual(closed.json, { closed: 1 });
    assert.equal(await sa.closed, 1012);
  });

  test('the page\'s origin gets CORS; a foreign origin is refused', async () => {
    const cases = [
      ['http://127.0.0.1:5242', 200, 'http://127.0.0.1:5242'],
      ['vesk://localhost', 200, 'vesk://localhost'],
      ['https://evil.example', 403, null],
    ];
    for (const [origin, status, allowed] of cases) {
      const res = await fetch(`${relay.httpUrl}/health`, { headers: { Origin: origin } });
      assert.deepEqual([res.status, res.headers.get('access-control-allow-origin')], [status, allowed], origin);
    }
    const preflight = await fetch(`${relay.httpUrl}/api/wallet/challenge`, {
      method: 'OPTIONS',
      headers: { Origin: 'http://localhost:4173', 'Access-Control-Request-Method': 'POST' },
    });
    assert.equal(preflight.status, 204);
    assert.match(preflight.headers.get('access-control-allow-headers'), /Content-Type/);
  });

  test('without --control the switches do not exist', async () => {
    const plain = await startRelay();
    try {
      assert.equal((await post(plain.httpUrl, '/__control/reset', {})).status, 404);
    } finally {
      await plain.close();
    }
  });
});

test('the command line prints its port and serves /health', async () => {
  const script = fileURLToPath(new URL('../server.js', import.meta.url));
  const child = spawn(process.execPath, [script, '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  try {
    const [chunk] = await once(child.stdout, 'data');
    const { port } = JSON.parse(chunk.toString());
    assert.ok(Number.isInteger(port) && port > 0);
    assert.deepEqual(await (await fetch(`http://127.0.0.1:${port}/health`)).json(), { ok: true });
  } finally {
    child.kill('SIGTERM');
    await once(child, 'exit');
  }
});
