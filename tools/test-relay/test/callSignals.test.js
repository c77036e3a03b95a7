import { after, before, beforeEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { startRelay } from '../src/relay.js';
import { connect, post, settle, signIn } from './helpers.js';

let relay;
before(async () => {
  relay = await startRelay({ control: true });
});
after(() => relay.close());
beforeEach(() => post(relay.httpUrl, '/__control/reset', {}));

const host = (address, port = 50000) => `candidate:1 1 udp 2122260223 ${address} ${port} typ host generation 0`;

async function pair() {
  const a = await signIn(relay.httpUrl);
  const b = await signIn(relay.httpUrl);
  const [sa, sb] = await Promise.all([connect(relay, a), connect(relay, b)]);
  for (const s of [sa, sb]) s.send({ type: 'subscribe', chatId: 'c' });
  await Promise.all([settle(sa), settle(sb)]);
  return { a, sa, sb };
}

function ice(a, candidate) {
  const signal = { callId: 'k', chatId: 'c', fromDeviceId: a.deviceId, mode: 'voice', event: 'ice', ts: 1 };
  return { type: 'webrtc-signal', chatId: 'c', signal: { ...signal, candidate: { candidate, sdpMid: '0', sdpMLineIndex: 0, usernameFragment: 'u' } } };
}

test('only loopback candidates are forwarded, in ice signals and in session descriptions', async () => {
  const { a, sa, sb } = await pair();
  const candidates = [
    host('192.0.2.1'),
    host('0b5c2f6e-7a51-4c55-9f0e-3d1b1e0c8a11.local'),
    host('127.0.0.2'),
    'candidate:2 1 udp 1686052607 203.0.113.9 6000 typ srflx raddr 127.0.0.1 rport 50000',
    '',
    host('127.0.0.1'),
    host('::1', 50001),
  ];
  for (const c of candidates) sa.send(ice(a, c));
  await settle(sa);
  await settle(sb);
  const got = sb.frames.filter((f) => f.type === 'webrtc-signal').map((f) => f.signal.candidate.candidate);
  assert.deepEqual(got, [host('127.0.0.1'), host('::1', 50001)]);
  assert.deepEqual(sa.frames, [], 'a dropped candidate gets no error');

  const sdp = ['v=0', 'm=audio 9 UDP/TLS/RTP/SAVPF 111', `a=${host('10.1.2.3')}`, `a=${host('127.0.0.1')}`, `a=${host('x.local')}`, 'a=end-of-candidates', ''].join('\r\n');
  const offer = { callId: 'k', chatId: 'c', fromDeviceId: a.deviceId, mode: 'voice', event: 'offer', ts: 2, sdp };
  sa.send({ type: 'webrtc-signal', chatId: 'c', signal: offer });
  const forwarded = await sb.next((f) => f.signal?.event === 'offer');
  assert.equal(forwarded.signal.sdp, ['v=0', 'm=audio 9 UDP/TLS/RTP/SAVPF 111', `a=${host('127.0.0.1')}`, 'a=end-of-candidates', ''].join('\r\n'));
  sa.ws.close();
  sb.ws.close();
});

test('a malformed signal gets the error frame and goes nowhere', async () => {
  const { a, sa, sb } = await pair();
  const base = { callId: 'k', chatId: 'c', fromDeviceId: a.deviceId, mode: 'voice', ts: 1 };
  const bad = [
    [{ type: 'webrtc-signal', chatId: 'c' }, 'webrtc-signal needs a chatId and a signal'],
    [{ type: 'webrtc-signal', chatId: 'c', signal: 'ring' }, 'webrtc-signal needs a signal object'],
    [{ type: 'webrtc-signal', chatId: 'c', signal: { ...base, event: 'dance' } }, 'webrtc-signal needs a callId and a known event'],
    [{ type: 'webrtc-signal', chatId: 'c', signal: { ...base, callId: '', event: 'ring' } }, 'webrtc-signal needs a callId and a known event'],
    [{ type: 'webrtc-signal', chatId: 'c', signal: { ...base, event: 'ice' } }, 'an ice signal needs a candidate'],
    [{ type: 'webrtc-signal', chatId: 'c', signal: { ...base, event: 'offer', sdp: 5 } }, 'sdp must be text'],
    [{ type: 'webrtc-signal', chatId: 'elsewhere', signal: { ...base, event: 'ring' } }, 'not a member of this chat'],
  ];
  for (const [frame, error] of bad) {
    sa.send(frame);
    assert.deepEqual(await sa.next(), { type: 'error', error }, JSON.stringify(frame));
  }
  await settle(sb);
  assert.deepEqual(sb.frames, []);
  sa.ws.close();
  sb.ws.close();
});
