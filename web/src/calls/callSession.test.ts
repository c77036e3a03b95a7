// The call state machine over the real relay functions (a fake socket) with a fake peer
// connection and fake media: the signal table, the failure table and the lifecycle.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { addCallSignalListener } from '../relay/callSignals';
import { relayClient } from '../relay/liveSession';
import { connectRelay, disconnectRelay } from '../relay/relayConnection';
import { FakeWebSocket } from '../relay/testing/fakeWebSocket';
import { authStore, relayStore } from '../stores';
import { callInbox, RING_TIMEOUT_MS } from './callInbox';
import { CALLER_NOT_TOLD_TEXT, CallSession, CROSSED_TEXT, DROPPED_TEXT, INTERRUPTED_STATUS, MAY_STILL_RING_TEXT, NO_MEDIA_TEXT, refusalText } from './callSession';
import type { CallSignal } from './callSignal';
import { fakeStream, FakePeerConnection, installFakeWebRtc, removeFakeWebRtc, tracksOf } from './testing/fakeWebRtc';

const CHAT = 'chat-call';
const OTHER_CHAT = 'chat-other';
const DEVICE = '11111111-2222-4333-8444-555555555555';
const PEER_DEVICE = '99999999-2222-4333-8444-555555555555';
const OWN_OTHER_DEVICE = '77777777-2222-4333-8444-555555555555';
const STUN = { urls: 'stun:127.0.0.1:3478' };
const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

const json = (v: unknown, status = 200) => new Response(JSON.stringify(v), { status, headers: { 'Content-Type': 'application/json' } });
let iceReply: () => Response;
let fetchMock: ReturnType<typeof vi.fn>;
let fake: ReturnType<typeof installFakeWebRtc>;
let cleanups: Array<() => void>;

beforeEach(() => {
  FakeWebSocket.reset();
  vi.stubGlobal('WebSocket', FakeWebSocket);
  iceReply = () => json({ iceServers: [STUN], source: 'relay', turnEnabled: false, ttlSeconds: 60, warning: null });
  fetchMock = vi.fn(async (url: string) => (url.includes('/api/sync/') ? json({ cursor: 0 }) : iceReply()));
  vi.stubGlobal('fetch', fetchMock);
  relayClient.subs.clear();
  relayStore.setState({ status: 'disconnected', syncCursor: null, pendingQueue: [] });
  authStore.setState({ walletAddress: null, deviceId: DEVICE, relayToken: 'tok' });
  fake = installFakeWebRtc();
  callInbox.clear();
  cleanups = [];
});
afterEach(() => {
  vi.useRealTimers();
  for (const c of cleanups) c();
  disconnectRelay();
  vi.unstubAllGlobals();
  removeFakeWebRtc();
});

function connected(): FakeWebSocket {
  connectRelay('wss://relay.test/', 'tok', DEVICE);
  const ws = FakeWebSocket.latest();
  ws.open();
  return ws;
}

/** A session as a mounted thread holds it: open on `chat`, listening to the relay. */
function mounted(chat = CHAT, notify?: (text: string) => void): CallSession {
  const session = new CallSession(notify);
  session.setChat(chat);
  const off = addCallSignalListener((frame) => void session.handleFrame(frame));
  cleanups.push(off, () => session.dispose());
  return session;
}

const signals = (ws: FakeWebSocket) => ws.sentOf('webrtc-signal').map((f) => f.signal as CallSignal);
const tick = () => new Promise((r) => setTimeout(r, 0));
const candidate = (n: number) => `candidate:${n} 1 udp 2122260223 127.0.0.1 ${5000 + n} typ host`;
const ice = (n: number) => ({ candidate: { candidate: candidate(n), sdpMid: '0', sdpMLineIndex: 0, usernameFragment: 'u' } });

interface From {
  callId?: string;
  mode?: string;
  chatId?: string;
  device?: string;
  frameChat?: string;
}

/** A signal of the other side arriving through the relay. */
function fromPeer(ws: FakeWebSocket, event: string, extra: Record<string, unknown> = {}, from: From = {}): void {
  const chatId = from.chatId ?? CHAT;
  const signal = { callId: from.callId ?? 'peer-call', chatId, fromDeviceId: from.device ?? PEER_DEVICE, mode: from.mode ?? 'voice', event, ts: 1, ...extra };
  ws.receive({ type: 'webrtc-signal', chatId: from.frameChat ?? chatId, signal });
}

/** A call this side placed, answered by the peer and connected. */
async function activeCall(ws: FakeWebSocket, session: CallSession, mode: 'voice' | 'video' = 'voice') {
  await session.startCall(mode);
  const callId = signals(ws)[0].callId;
  const pc = FakePeerConnection.latest();
  fromPeer(ws, 'answer', { sdp: 'answer-sdp' }, { callId });
  await vi.waitFor(() => expect(session.getView().state).toBe('connecting'), 5_000);
  pc.setState('connected');
  return { callId, pc };
}

describe('the caller', () => {
  it('places a video call: ICE lookup, media, ring, offer, candidates both ways, answer, drop and recovery, End', async () => {
    const ws = connected();
    const session = mounted();
    await session.startCall('video');

    expect(ws.sentOf('subscribe')).toContainEqual({ type: 'subscribe', chatId: CHAT });
    expect(fetchMock).toHaveBeenCalledWith('https://relay.test/api/webrtc/ice-servers', { headers: { Authorization: 'Bearer tok' } });
    expect(fake.getUserMedia).toHaveBeenCalledWith({
      audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true },
      video: { facingMode: 'user', width: { ideal: 1280 }, height: { ideal: 720 } },
    });
    const pc = FakePeerConnection.latest();
    expect(pc.config).toEqual({ iceServers: [STUN] });
    expect(pc.tracks.map((t) => t.kind)).toEqual(['audio', 'video']);
    expect(pc.offerOptions).toEqual({ offerToReceiveAudio: true, offerToReceiveVideo: true });
    expect(pc.localDescription).toEqual({ type: 'offer', sdp: 'offer-sdp' });

    const [ring, offer] = signals(ws);
    expect(ring.callId).toMatch(UUID_V4);
    expect(Object.keys(ring)).toEqual(['callId', 'chatId', 'fromDeviceId', 'mode', 'event', 'ts']);
    expect(Object.keys(offer)).toEqual(['callId', 'chatId', 'fromDeviceId', 'mode', 'event', 'ts', 'sdp']);
    expect(offer).toMatchObject({ callId: ring.callId, chatId: CHAT, fromDeviceId: DEVICE, mode: 'video', event: 'offer', sdp: 'offer-sdp' });
    expect(session.getView()).toMatchObject({ state: 'dialing', status: 'Calling video', error: null });
    const { callId } = ring;

    // Gathered candidates go out; an empty one and the end of candidates send nothing.
    pc.gather(candidate(9));
    pc.gather('');
    pc.gather(null);
    expect(signals(ws).slice(2)).toEqual([
      {
        callId, chatId: CHAT, fromDeviceId: DEVICE, mode: 'video', event: 'ice', ts: expect.any(Number),
        candidate: { candidate: candidate(9), sdpMid: '0', sdpMLineIndex: 0, usernameFragment: 'uf' },
      },
    ]);

    // The callee's candidates that come before its answer wait for it, then go in in order.
    fromPeer(ws, 'ice', ice(1), { callId });
    fromPeer(ws, 'ice', ice(2), { callId });
    await tick();
    expect(pc.added).toEqual([]);
    fromPeer(ws, 'answer', { sdp: 'answer-sdp' }, { callId });
    fromPeer(ws, 'ice', ice(3), { callId }); // while the answer is being applied
    await vi.waitFor(() => expect(session.getView()).toMatchObject({ state: 'connecting', status: 'Answer received' }), 5_000);
    expect(pc.remoteDescription).toEqual({ type: 'answer', sdp: 'answer-sdp' });
    fromPeer(ws, 'ice', ice(4), { callId });
    expect(pc.added).toEqual([candidate(1), candidate(2), candidate(3), candidate(4)]);

    pc.setState('connected');
    expect(session.getView()).toMatchObject({ state: 'active', status: 'Call active' });
    pc.setState('disconnected');
    expect(session.getView()).toMatchObject({ state: 'failed', status: INTERRUPTED_STATUS, error: DROPPED_TEXT });
    pc.setState('connected');
    expect(session.getView()).toMatchObject({ state: 'active', status: 'Call active', error: null });

    const local = session.getView().localStream;
    session.hangUpCall();
    expect(signals(ws).at(-1)).toMatchObject({ callId, event: 'hangup', reason: 'local hangup' });
    expect(tracksOf(local).map((t) => t.stops)).toEqual([1, 1]);
    expect(pc.closed).toBe(true);
    expect(session.getView()).toMatchObject({ state: 'idle', status: null, callId: null, localStream: null, remoteStream: null });
  });

  it('asks for audio alone and no video in a voice call; a remote track makes it active', async () => {
    const ws = connected();
    const session = mounted();
    const { pc } = await activeCall(ws, session, 'voice');
    expect(fake.getUserMedia).toHaveBeenCalledWith({ audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true } });
    expect(pc.offerOptions).toEqual({ offerToReceiveAudio: true, offerToReceiveVideo: false });
    const remote = fakeStream(['audio']);
    pc.remoteTrack(remote);
    expect(session.getView()).toMatchObject({ state: 'active', remoteStream: remote });

    // A candidate that cannot go out is lost without a word.
    const sent = signals(ws).length;
    relayStore.getState().setStatus('reconnecting');
    pc.gather(candidate(7));
    expect([signals(ws).length, session.getView().state, session.getView().error]).toEqual([sent, 'active', null]);
  });

  it('two dials that cross end in one call: the side with the higher call id withdraws and rings with the other\'s call', async () => {
    const ws = connected();
    const session = mounted();
    await session.startCall('voice');
    const ours = signals(ws)[0].callId;
    fromPeer(ws, 'ring', {}, { callId: '0' }); // below any UUID: theirs goes on
    fromPeer(ws, 'offer', { sdp: 'their-offer' }, { callId: '0' });
    await tick();
    expect(signals(ws).filter((s) => s.callId === ours).map((s) => [s.event, s.reason])).toEqual([['ring', undefined], ['offer', undefined], ['hangup', 'crossed']]);
    expect(session.getView()).toMatchObject({ state: 'incoming', callId: '0', error: CROSSED_TEXT, offerHeld: true });
    fromPeer(ws, 'reject', { reason: 'crossed' }, { callId: ours }); // their side refusing ours by the same rule
    await session.acceptCall();
    expect(signals(ws).at(-1)).toMatchObject({ callId: '0', event: 'answer' });
    expect(session.getView().state).toBe('connecting');
  });

  it('two dials that cross: the side with the lower call id refuses the other once, and its own call goes on', async () => {
    const ws = connected();
    const session = mounted();
    await session.startCall('voice');
    const ours = signals(ws)[0].callId;
    fromPeer(ws, 'ring', {}, { callId: 'z' });
    fromPeer(ws, 'offer', { sdp: 'their-offer' }, { callId: 'z' });
    fromPeer(ws, 'hangup', { reason: 'crossed' }, { callId: 'z' });
    await tick();
    expect(signals(ws).filter((s) => s.callId === 'z').map((s) => [s.event, s.reason])).toEqual([['reject', 'crossed']]);
    expect(session.getView()).toMatchObject({ state: 'dialing', callId: ours });
    fromPeer(ws, 'answer', { sdp: 'answer-sdp' }, { callId: ours });
    await vi.waitFor(() => expect(session.getView()).toMatchObject({ state: 'connecting', callId: ours }), 5_000);
  });

  it('a dial refused as crossing before the other\'s ring came: that ring then says why it rings', async () => {
    const ws = connected();
    const session = mounted();
    await session.startCall('voice');
    fromPeer(ws, 'reject', { reason: 'crossed' }, { callId: signals(ws)[0].callId });
    await tick();
    expect(session.getView()).toMatchObject({ state: 'ended', status: 'Calls crossed' });
    fromPeer(ws, 'ring', {}, { callId: '0' });
    await tick();
    expect(session.getView()).toMatchObject({ state: 'incoming', callId: '0', error: CROSSED_TEXT });
  });

  it.each<[string | undefined, string, string | null]>([
    ['declined', 'Call rejected', null],
    [undefined, 'Call rejected', null],
    ['a reason of a later version', 'Call rejected', null],
    ['busy', 'Call declined', 'They are in another call.'],
    ['crossed', 'Calls crossed', CROSSED_TEXT],
    ['unsupported', 'Call declined', 'Their app cannot take calls on that device: its window has no WebRTC.'],
  ])('a refusal with the reason %s shows %s and why', async (reason, status, error) => {
    expect(refusalText(reason)).toEqual({ status, error });
    const ws = connected();
    const session = mounted();
    await session.startCall('voice');
    fromPeer(ws, 'reject', reason === undefined ? {} : { reason }, { callId: signals(ws)[0].callId });
    await tick();
    expect(session.getView()).toMatchObject({ state: 'ended', status, error });
  });

  it('a refused call\'s offer arriving once this side is free again does not ring; a declined one\'s neither', async () => {
    const ws = connected();
    const session = mounted();
    await session.startCall('voice');
    const ours = signals(ws)[0].callId;
    fromPeer(ws, 'ring', {}, { callId: 'theirs' }); // refused while dialing
    fromPeer(ws, 'reject', { reason: 'declined' }, { callId: ours });
    fromPeer(ws, 'offer', { sdp: 'their-late-offer' }, { callId: 'theirs' });
    await tick();
    expect(session.getView()).toMatchObject({ state: 'ended', status: 'Call rejected' });
    session.hangUpCall();

    fromPeer(ws, 'ring', {}, { callId: 'declined' });
    await tick();
    session.declineCall();
    fromPeer(ws, 'offer', { sdp: 'x' }, { callId: 'declined' });
    await tick();
    expect(session.getView()).toMatchObject({ state: 'idle', callId: null });
    fromPeer(ws, 'ring', {}, { callId: 'fresh' });
    await tick();
    expect(session.getView()).toMatchObject({ state: 'incoming', callId: 'fresh' });
  });
});

describe('the callee', () => {
  it('shows a ring without an offer with Accept unavailable; Decline sends reject', async () => {
    const ws = connected();
    const session = mounted();
    // From another of the user's own devices: only the very same device id is ignored.
    fromPeer(ws, 'ring', {}, { callId: 'k1', device: OWN_OTHER_DEVICE });
    await tick();
    expect(session.getView()).toMatchObject({ state: 'incoming', callId: 'k1', status: 'Incoming voice call', offerHeld: false, error: null });
    await session.acceptCall();
    expect(session.getView().state).toBe('incoming');
    expect(FakePeerConnection.instances).toHaveLength(0);
    session.declineCall();
    expect(signals(ws)).toEqual([{ callId: 'k1', chatId: CHAT, fromDeviceId: DEVICE, mode: 'voice', event: 'reject', ts: expect.any(Number), reason: 'declined' }]);
    expect(session.getView()).toMatchObject({ state: 'idle', status: null, callId: null });
  });

  it('accepts a video offer: the caller\'s early candidates go in after the offer in arrival order; a hang-up ends it', async () => {
    const ws = connected();
    const session = mounted();
    fromPeer(ws, 'ring', {}, { callId: 'k2', mode: 'video' });
    fromPeer(ws, 'ice', ice(1), { callId: 'k2', mode: 'video' });
    fromPeer(ws, 'offer', { sdp: 'offer-sdp' }, { callId: 'k2', mode: 'video' });
    fromPeer(ws, 'ice', ice(2), { callId: 'k2', mode: 'video' });
    await tick();
    expect(session.getView()).toMatchObject({ state: 'incoming', status: 'Incoming video call', offerHeld: true, mode: 'video' });

    const accepting = session.acceptCall();
    expect(session.getView()).toMatchObject({ state: 'connecting', status: 'Accepting call' });
    fromPeer(ws, 'ice', ice(3), { callId: 'k2', mode: 'video' }); // while the camera opens
    await accepting;
    const pc = FakePeerConnection.latest();
    expect(fake.getUserMedia.mock.calls[0][0]).toHaveProperty('video');
    expect(pc.remoteDescription).toEqual({ type: 'offer', sdp: 'offer-sdp' });
    expect(pc.added).toEqual([candidate(1), candidate(2), candidate(3)]);
    expect(signals(ws)).toEqual([
      { callId: 'k2', chatId: CHAT, fromDeviceId: DEVICE, mode: 'video', event: 'answer', ts: expect.any(Number), sdp: 'answer-sdp' },
    ]);
    expect(session.getView().offerHeld).toBe(false);

    pc.rejectAdd = true;
    fromPeer(ws, 'ice', ice(4), { callId: 'k2' }); // one the connection refuses is skipped
    const remote = fakeStream(['audio', 'video']);
    pc.remoteTrack(remote);
    expect(session.getView()).toMatchObject({ state: 'active', status: 'Call active', remoteStream: remote });

    const local = session.getView().localStream;
    fromPeer(ws, 'hangup', { reason: 'local hangup' }, { callId: 'k2' });
    await tick();
    expect(session.getView()).toMatchObject({ state: 'ended', status: 'Call ended', localStream: null, remoteStream: null });
    expect(tracksOf(local).map((t) => t.stops)).toEqual([1, 1]);
    expect(pc.closed).toBe(true);
  });
});

describe('signals that do not count', () => {
  it.each<[string, string, Record<string, unknown>, From]>([
    ['an answer of another call', 'answer', { sdp: 'x' }, { callId: 'other' }],
    ['a candidate of another call', 'ice', ice(1), { callId: 'other' }],
    ['a hang-up of another call', 'hangup', {}, { callId: 'other' }],
    ['a reject of another call', 'reject', {}, { callId: 'other' }],
    ['a ring echoed with our own device id', 'ring', {}, { callId: 'other', device: DEVICE }],
    ['a ring of another chat', 'ring', {}, { callId: 'other', chatId: OTHER_CHAT }],
    ['a ring that came through another chat', 'ring', {}, { callId: 'other', frameChat: OTHER_CHAT }],
    ['a ring with an unknown mode', 'ring', {}, { callId: 'other', mode: 'hologram' }],
    ['a candidate without its candidate', 'ice', {}, {}],
    ['an answer without its SDP', 'answer', {}, {}],
  ])('%s is ignored', async (_name, event, extra, from) => {
    const ws = connected();
    const session = mounted();
    await session.startCall('voice');
    const callId = signals(ws)[0].callId;
    const pc = FakePeerConnection.latest();
    const sent = signals(ws).length;
    fromPeer(ws, event, extra, { callId, ...from });
    await tick();
    await tick();
    expect(session.getView()).toMatchObject({ state: 'dialing', callId, status: 'Calling voice' });
    expect([pc.added, pc.remoteDescription, pc.closed, signals(ws).length]).toEqual([[], null, false, sent]);
  });

  it('a ring of another call is refused while a call is active; once it ended, a new ring replaces it', async () => {
    const ws = connected();
    const session = mounted();
    const { callId, pc } = await activeCall(ws, session);
    fromPeer(ws, 'offer', { sdp: 'x' }, { callId: 'intruder', mode: 'video' });
    await tick();
    expect(signals(ws).at(-1)).toMatchObject({ callId: 'intruder', mode: 'video', event: 'reject', reason: 'busy' });
    expect(session.getView()).toMatchObject({ state: 'active', callId, offerHeld: false });
    expect(pc.closed).toBe(false);

    fromPeer(ws, 'hangup', {}, { callId });
    fromPeer(ws, 'ring', {}, { callId: 'next' });
    fromPeer(ws, 'offer', { sdp: 'next-offer' }, { callId: 'next' });
    fromPeer(ws, 'ring', {}, { callId: 'later' }); // while only ringing, the newest ring wins
    await tick();
    expect(session.getView()).toMatchObject({ state: 'incoming', callId: 'later', offerHeld: false });
    expect(pc.closed).toBe(true);
  });
});

describe('the failure table', () => {
  it.each<[string, () => void, string]>([
    ['no relay token', () => authStore.setState({ relayToken: null }), 'Relay token is required for call ICE config.'],
    ['an ICE answer 500 with a body', () => (iceReply = () => new Response('ice is down', { status: 500 })), 'ICE lookup failed: ice is down'],
    ['no media capture', () => installFakeWebRtc({ media: false }), NO_MEDIA_TEXT],
    ['media access refused', () => fake.getUserMedia.mockRejectedValueOnce(new DOMException('Permission denied', 'NotAllowedError')), 'Permission denied'],
    [
      'the relay going away before the ring',
      () =>
        fake.getUserMedia.mockImplementationOnce(async () => {
          relayStore.getState().setStatus('reconnecting');
          return fakeStream(['audio']);
        }),
      'Relay not connected',
    ],
  ])('a start with %s fails with its text, and End clears it', async (_name, arrange, text) => {
    connected();
    const session = mounted();
    arrange();
    await session.startCall('voice');
    expect(session.getView()).toMatchObject({ state: 'failed', error: text });
    const local = session.getView().localStream;
    session.hangUpCall();
    expect(session.getView()).toMatchObject({ state: 'idle', error: null });
    expect(tracksOf(local).every((t) => t.stops === 1)).toBe(true);
  });

  it('without a connected relay a start does nothing, and an End or Decline that cannot be sent still ends the call, the user told the peer was not', async () => {
    const ws = connected();
    const notify = vi.fn();
    const session = mounted(CHAT, notify);
    relayStore.getState().setStatus('reconnecting');
    await session.startCall('voice');
    expect([session.getView().state, FakePeerConnection.instances.length]).toEqual(['idle', 0]);

    relayStore.getState().setStatus('connected');
    fromPeer(ws, 'ring', {}, { callId: 'k' });
    await tick();
    relayStore.getState().setStatus('reconnecting');
    session.declineCall();
    expect(session.getView().state).toBe('idle');
    expect(signals(ws)).toEqual([]);
    expect(notify).toHaveBeenLastCalledWith(CALLER_NOT_TOLD_TEXT);

    relayStore.getState().setStatus('connected');
    await session.startCall('voice');
    relayStore.getState().setStatus('reconnecting');
    session.hangUpCall();
    expect(session.getView().state).toBe('idle');
    expect(notify).toHaveBeenLastCalledWith(MAY_STILL_RING_TEXT);
    expect(notify).toHaveBeenCalledTimes(2);
  });

  it('without RTCPeerConnection nothing rings: the page\'s inbox has every ring declined once, on screen or not, with the reason', async () => {
    installFakeWebRtc({ peer: false });
    const ws = connected();
    const session = mounted();
    expect(session.getView().supported).toBe(false);
    fromPeer(ws, 'ring', {}, { callId: 'k' });
    fromPeer(ws, 'offer', { sdp: 'offer-sdp' }, { callId: 'k' });
    await tick();
    expect(session.getView()).toMatchObject({ state: 'idle', callId: null });

    const declined: string[] = [];
    cleanups.push(callInbox.subscribe((e) => declined.push(`${e.kind}:${e.call.chatId}:${e.call.callId}`)));
    const frame = (event: string, callId: string, chatId = CHAT, fromDeviceId = PEER_DEVICE) => ({
      type: 'webrtc-signal' as const,
      chatId,
      signal: { callId, chatId, fromDeviceId, mode: 'voice', event, ts: 1 },
    });
    const context = { ownDeviceId: DEVICE, onScreenChatId: CHAT, canTake: false };
    callInbox.receive(frame('ring', 'k'), context);
    callInbox.receive(frame('offer', 'k'), context);
    callInbox.receive(frame('ring', 'k2', OTHER_CHAT), context);
    callInbox.receive(frame('ring', 'echo', CHAT, DEVICE), context);
    callInbox.receive(frame('hangup', 'k'), context);
    expect(declined).toEqual([`declined:${CHAT}:k`, `declined:${OTHER_CHAT}:k2`]);
    expect(callInbox.ringing(OTHER_CHAT)).toBeNull();
  });
});

describe('the lifecycle', () => {
  it('opening another chat ends the call, its hang-up going to the call\'s own chat', async () => {
    const ws = connected();
    const session = mounted();
    const { callId, pc } = await activeCall(ws, session);
    const local = session.getView().localStream;
    session.setChat(OTHER_CHAT);
    expect(ws.sentOf('webrtc-signal').at(-1)).toMatchObject({ chatId: CHAT, signal: { chatId: CHAT, callId, event: 'hangup' } });
    expect(session.getView().state).toBe('idle');
    expect([pc.closed, tracksOf(local).every((t) => t.stops === 1)]).toEqual([true, true]);
    fromPeer(ws, 'ring', {}, { callId: 'old-chat' });
    await tick();
    expect(session.getView().state).toBe('idle');
  });

  it('leaving the thread ends a call for both sides: the hang-up goes out; an End while the camera opens releases it when it does', async () => {
    const ws = connected();
    const session = mounted();
    const { callId, pc } = await activeCall(ws, session);
    const local = session.getView().localStream;
    expect(session.dispose()).toBe(true);
    expect([pc.closed, tracksOf(local).every((t) => t.stops === 1)]).toEqual([true, true]);
    expect(signals(ws).at(-1)).toMatchObject({ callId, event: 'hangup', reason: 'local hangup' });
    const idle = mounted();
    expect(idle.dispose()).toBe(false); // nothing under way: nothing sent, nothing to tell
    expect(signals(ws).at(-1)).toMatchObject({ callId, event: 'hangup' });

    const next = mounted();
    let open!: (s: MediaStream) => void;
    fake.getUserMedia.mockImplementationOnce(() => new Promise<MediaStream>((r) => (open = r)));
    const starting = next.startCall('video');
    await vi.waitFor(() => expect(open).toBeTypeOf('function'), 5_000);
    next.hangUpCall();
    const late = fakeStream(['audio', 'video']);
    open(late);
    await starting;
    expect(tracksOf(late).map((t) => t.stops)).toEqual([1, 1]);
    expect(next.getView()).toMatchObject({ state: 'idle', localStream: null, error: null });
    expect(FakePeerConnection.latest().closed).toBe(true);
  });
});

describe('ring time', () => {
  it('an unanswered ring stops as a missed call even when the caller\'s hang-up never came; its late offer rings no more', async () => {
    const ws = connected();
    const session = mounted();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    fromPeer(ws, 'ring', {}, { callId: 'k9' });
    vi.advanceTimersByTime(RING_TIMEOUT_MS - 1);
    expect(session.getView().state).toBe('incoming');
    vi.advanceTimersByTime(1);
    expect(session.getView()).toMatchObject({ state: 'ended', status: 'Missed voice call', callId: null });
    fromPeer(ws, 'offer', { sdp: 'late' }, { callId: 'k9' });
    expect(session.getView().state).toBe('ended');
    expect(signals(ws)).toEqual([]);
  });

  it('a dial nobody answers ends with "No answer" and a hang-up to the other side; an answered one keeps going', async () => {
    const ws = connected();
    const session = mounted();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    await session.startCall('voice');
    const callId = signals(ws)[0].callId;
    vi.advanceTimersByTime(RING_TIMEOUT_MS);
    expect(session.getView()).toMatchObject({ state: 'ended', status: 'No answer' });
    expect(signals(ws).at(-1)).toMatchObject({ callId, event: 'hangup' });

    session.hangUpCall();
    await session.startCall('voice');
    const second = signals(ws).filter((x) => x.event === 'ring').at(-1)!.callId;
    fromPeer(ws, 'answer', { sdp: 'answer-sdp' }, { callId: second });
    await vi.waitFor(() => expect(session.getView().state).toBe('connecting'));
    vi.advanceTimersByTime(RING_TIMEOUT_MS);
    expect(session.getView().state).toBe('connecting');
  });
});

describe('a call that rang while its thread was away', () => {
  const context = { ownDeviceId: DEVICE, onScreenChatId: OTHER_CHAT };
  const frame = (event: string, extra: Record<string, unknown> = {}, callId = 'away', chatId = CHAT) => ({
    type: 'webrtc-signal' as const,
    chatId,
    signal: { callId, chatId, fromDeviceId: PEER_DEVICE, mode: 'video', event, ts: 1, ...extra },
  });

  it('is held with its offer and early candidates, and the thread opened on its chat takes it as incoming and answers it', async () => {
    const ws = connected();
    const events: string[] = [];
    cleanups.push(callInbox.subscribe((e) => events.push(`${e.kind}:${e.call.callId}`)));
    callInbox.receive(frame('ring'), context);
    callInbox.receive(frame('ice', ice(1)), context);
    callInbox.receive(frame('offer', { sdp: 'offer-sdp' }), context);
    callInbox.receive(frame('ice', ice(2)), context);
    expect(events).toEqual(['ringing:away']);
    expect(callInbox.ringing(CHAT)?.signals.map((x) => x.event)).toEqual(['ring', 'ice', 'offer', 'ice']);

    const session = mounted(CHAT);
    expect(events).toEqual(['ringing:away', 'taken:away']);
    expect(callInbox.ringing(CHAT)).toBeNull();
    expect(session.getView()).toMatchObject({ state: 'incoming', callId: 'away', mode: 'video', offerHeld: true });
    await session.acceptCall();
    expect(FakePeerConnection.latest().added).toEqual([candidate(1), candidate(2)]);
    expect(signals(ws).at(-1)).toMatchObject({ callId: 'away', event: 'answer' });
  });

  it('stops as missed on the caller\'s hang-up or after the ring time, and ignores what is not a ring of an off-screen chat', () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    const events: string[] = [];
    cleanups.push(callInbox.subscribe((e) => events.push(`${e.kind}:${e.call.callId}`)));
    callInbox.receive(frame('ring', {}, 'one'), context);
    callInbox.receive(frame('hangup', {}, 'one'), context);
    callInbox.receive(frame('offer', { sdp: 'late' }, 'one'), context); // its late offer does not ring again
    callInbox.receive(frame('ring', {}, 'two'), context);
    vi.advanceTimersByTime(RING_TIMEOUT_MS);
    callInbox.receive(frame('ring', {}, 'on-screen', OTHER_CHAT), context);
    callInbox.receive({ ...frame('ring', {}, 'echo'), signal: { ...frame('ring', {}, 'echo').signal, fromDeviceId: DEVICE } }, context);
    callInbox.receive({ ...frame('ring', {}, 'smuggled'), chatId: OTHER_CHAT }, context);
    expect(events).toEqual(['ringing:one', 'missed:one', 'ringing:two', 'missed:two']);
    expect(callInbox.ringing(CHAT)).toBeNull();
  });

  it('keeps ringing for the rest of its ring time only, once taken late', () => {
    connected();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    callInbox.receive(frame('ring'), context);
    vi.advanceTimersByTime(RING_TIMEOUT_MS - 1_000);
    const session = mounted(CHAT);
    expect(session.getView().state).toBe('incoming');
    vi.advanceTimersByTime(1_000);
    expect(session.getView()).toMatchObject({ state: 'ended', status: 'Missed video call' });
  });
});
