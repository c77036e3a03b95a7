// The call buttons and panel in the thread, over the real relay client (a fake socket) and a
// fake WebRTC: enabling, the incoming and active panel, the listener following the open chat,
// and the release on unmount.
import { act, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { NO_WEBRTC_TEXT } from '../../calls/callSession';
import { fakeStream, FakePeerConnection, installFakeWebRtc, removeFakeWebRtc } from '../../calls/testing/fakeWebRtc';
import { relayClient } from '../../relay/liveSession';
import { connectRelay, disconnectRelay } from '../../relay/relayConnection';
import { FakeWebSocket } from '../../relay/testing/fakeWebSocket';
import { useAuthStore, useChatStore, useRelayStore, useWidgetStore } from '../../stores';
import { initialChatFields } from '../../stores/chatStore';
import { initialRelayFields } from '../../stores/relayStore';
import { renderScreen } from '../../test/renderScreen';
import { useState } from 'react';
import { callInbox } from '../../calls/callInbox';
import { IncomingCallToaster } from '../../calls/IncomingCallToaster';
import { LEFT_CALL_TEXT } from '../../calls/useCallSession';
import { ChatThreadScreen } from './ChatThreadScreen';

vi.mock('../../agents', () => ({ replyFromAgent: vi.fn(() => Promise.resolve()) }));

const DEVICE = '11111111-2222-4333-8444-555555555555';
const PEER_DEVICE = '99999999-2222-4333-8444-555555555555';
const json = (v: unknown) => new Response(JSON.stringify(v), { status: 200, headers: { 'Content-Type': 'application/json' } });

let ws: FakeWebSocket;

beforeEach(() => {
  FakeWebSocket.reset();
  vi.stubGlobal('WebSocket', FakeWebSocket);
  vi.stubGlobal('fetch', vi.fn(async (url: string) => json(url.includes('/api/sync/') ? { cursor: 0 } : { iceServers: [] })));
  installFakeWebRtc();
  callInbox.clear();
  relayClient.subs.clear();
  useRelayStore.setState(initialRelayFields());
  useAuthStore.setState({ walletAddress: null, deviceId: DEVICE, relayToken: 'tok' });
  useWidgetStore.setState({ enabledWidgets: [] });
  useChatStore.setState({
    ...initialChatFields(),
    chats: [
      { id: 'c1', name: 'Ada', chatType: 'direct', pinned: false },
      { id: 'c2', name: 'Bea', chatType: 'direct', pinned: false },
    ],
    currentChatId: 'c1',
  });
  connectRelay('wss://relay.test', 'tok', DEVICE);
  ws = FakeWebSocket.latest();
  ws.open();
});
afterEach(() => {
  disconnectRelay();
  vi.unstubAllGlobals();
  removeFakeWebRtc();
});

function ring(event: string, extra: Record<string, unknown> = {}, callId = 'k1', chatId = 'c1') {
  act(() => ws.receive({ type: 'webrtc-signal', chatId, signal: { callId, chatId, fromDeviceId: PEER_DEVICE, mode: 'voice', event, ts: 1, ...extra } }));
}

const callButton = () => screen.getByRole('button', { name: 'Call' });
const videoButton = () => screen.getByRole('button', { name: 'Video call' });
const panel = () => screen.getByRole('region', { name: 'Call' });
const sent = () => ws.sentOf('webrtc-signal') as Array<{ chatId: string; signal: { event: string; callId: string } }>;

describe('the call buttons', () => {
  test('are enabled while idle on a connected relay, and not while the relay is away or a call is under way', async () => {
    renderScreen(<ChatThreadScreen />);
    expect(callButton()).toBeEnabled();
    expect(videoButton()).toBeEnabled();
    expect(callButton()).not.toHaveAttribute('title');
    expect(screen.queryByRole('note')).toBeNull();
    act(() => useRelayStore.getState().setStatus('reconnecting'));
    expect(callButton()).toBeDisabled();
    act(() => useRelayStore.getState().setStatus('connected'));
    ring('ring');
    expect(videoButton()).toBeDisabled();
  });

  test('without RTCPeerConnection both are disabled with the reason, and a ring is declined with it: the caller is told why, the user by a toast', async () => {
    installFakeWebRtc({ peer: false });
    renderScreen(
      <>
        <IncomingCallToaster />
        <ChatThreadScreen />
      </>,
    );
    for (const b of [callButton(), videoButton()]) {
      expect(b).toBeDisabled();
      expect(b).toHaveAttribute('title', NO_WEBRTC_TEXT);
    }
    // Said in words too, for whoever never hovers a disabled button.
    expect(screen.getByRole('note')).toHaveTextContent(NO_WEBRTC_TEXT);
    ring('ring');
    ring('offer', { sdp: 'offer-sdp' });
    ring('ring', {}, 'k2', 'c2');
    await screen.findByText('Declined a voice call in Bea: this window cannot take calls on this device (its web view has no WebRTC).');
    expect(screen.getByText('Declined a voice call in Ada: this window cannot take calls on this device (its web view has no WebRTC).')).toBeInTheDocument();
    expect(screen.queryByRole('region', { name: 'Call' })).toBeNull();
    expect(sent().map((f) => [f.chatId, f.signal.callId, f.signal.event, (f.signal as { reason?: string }).reason])).toEqual([
      ['c1', 'k1', 'reject', 'unsupported'],
      ['c2', 'k2', 'reject', 'unsupported'],
    ]);
  });

  test.each([
    ['an AI chat', 'ai', 'Agent'],
    ['local notes', 'system', 'on this device only'],
  ])('%s has no call buttons, no panel, no line about WebRTC and no relay presence', (_what, chatType, presence) => {
    installFakeWebRtc({ peer: false });
    useChatStore.setState({ chats: [{ id: 'n', name: 'Scratch', chatType, pinned: false }], currentChatId: 'n' });
    renderScreen(<ChatThreadScreen />);
    expect(screen.queryByRole('button', { name: 'Call' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Video call' })).toBeNull();
    expect(screen.queryByRole('note')).toBeNull();
    expect(screen.queryByText(/WebRTC/)).toBeNull();
    expect(screen.queryByText('online')).toBeNull();
    expect(screen.getByText(presence)).toBeInTheDocument();
  });
});

describe('the call panel', () => {
  test('an incoming voice call: Accept waits for the offer, then the call goes active with tiles once media arrives; End', async () => {
    renderScreen(<ChatThreadScreen />);
    expect(screen.queryByRole('region', { name: 'Call' })).toBeNull();
    ring('ring');
    expect(within(panel()).getByRole('status')).toHaveTextContent('Incoming voice call');
    const accept = within(panel()).getByRole('button', { name: 'Accept' });
    expect(accept).toBeDisabled();
    ring('offer', { sdp: 'offer-sdp' });
    expect(accept).toBeEnabled();
    expect(panel().querySelectorAll('video')).toHaveLength(0);

    fireEvent.click(accept);
    expect(within(panel()).getByRole('status')).toHaveTextContent('Accepting call');
    await vi.waitFor(() => expect(sent().map((f) => f.signal.event)).toEqual(['answer']), 5_000);
    const remote = fakeStream(['audio']);
    act(() => FakePeerConnection.latest().remoteTrack(remote));
    expect(within(panel()).getByRole('status')).toHaveTextContent('Call active');
    expect(within(panel()).queryByRole('button', { name: 'Accept' })).toBeNull();

    // A voice call shows the tiles once a remote stream exists; the sound plays once, from the audio element.
    const [local, peer] = panel().querySelectorAll('video');
    expect(peer.srcObject).toBe(remote);
    expect([local.muted, peer.muted]).toEqual([true, true]);
    expect(panel().querySelector('audio')!.srcObject).toBe(remote);
    expect(panel().querySelector('audio')).not.toBeVisible();

    fireEvent.click(within(panel()).getByRole('button', { name: 'End' }));
    expect(screen.queryByRole('region', { name: 'Call' })).toBeNull();
    expect(sent().at(-1)!.signal.event).toBe('hangup');
    expect(callButton()).toBeEnabled();
  });

  test('a failed start shows its status in red with the error under it; End clears it', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => new Response('nope', { status: 503 })));
    renderScreen(<ChatThreadScreen />);
    fireEvent.click(videoButton());
    await screen.findByRole('alert');
    const status = within(panel()).getByRole('status');
    expect(status).toHaveTextContent('Calling video');
    expect(status).toHaveStyle({ color: 'var(--vk-bad)' });
    expect(within(panel()).getByRole('alert')).toHaveTextContent('ICE lookup failed: nope');
    expect(panel().querySelectorAll('video')).toHaveLength(2);
    fireEvent.click(within(panel()).getByRole('button', { name: 'End' }));
    expect(screen.queryByRole('region', { name: 'Call' })).toBeNull();
  });

  test('the listener follows the open chat: a call of the chat left is ended, the user told, and its rings no longer heard', async () => {
    renderScreen(<ChatThreadScreen />);
    ring('ring');
    expect(panel()).toBeInTheDocument();
    act(() => useChatStore.getState().setCurrentChat('c2'));
    expect(screen.queryByRole('region', { name: 'Call' })).toBeNull();
    expect(sent().at(-1)).toMatchObject({ chatId: 'c1', signal: { event: 'hangup', callId: 'k1' } });
    expect(screen.getByText(LEFT_CALL_TEXT)).toBeInTheDocument();
    ring('ring', {}, 'k2', 'c1');
    expect(screen.queryByRole('region', { name: 'Call' })).toBeNull();
    ring('ring', {}, 'k3', 'c2');
    expect(within(panel()).getByRole('status')).toHaveTextContent('Incoming voice call');
  });

  test('leaving the thread during a call ends it for both: the hang-up goes out, the connection and camera are released, the user is told', async () => {
    function Leaving() {
      const [shown, setShown] = useState(true);
      return (
        <>
          <button type="button" onClick={() => setShown(false)}>
            Go to Settings
          </button>
          {shown && <ChatThreadScreen />}
        </>
      );
    }
    renderScreen(<Leaving />);
    fireEvent.click(callButton());
    await vi.waitFor(() => expect(sent().map((f) => f.signal.event)).toEqual(['ring', 'offer']), 5_000);
    const pc = FakePeerConnection.latest();
    const tracks = pc.tracks;
    fireEvent.click(screen.getByRole('button', { name: 'Go to Settings' }));
    expect(pc.closed).toBe(true);
    expect(tracks.map((t) => t.stops)).toEqual([1]);
    expect(sent().map((f) => f.signal.event)).toEqual(['ring', 'offer', 'hangup']);
    expect(screen.getByText(LEFT_CALL_TEXT)).toBeInTheDocument();
  });

  test('a ring while its chat is off screen: a toast that opens the chat, where the call waits as incoming; one that stops is missed', async () => {
    const nav = renderScreen(<IncomingCallToaster />).nav;
    ring('ring', {}, 'k7', 'c2');
    const toast = await screen.findByText('Incoming voice call in Bea: click to open');
    fireEvent.click(toast);
    expect(useChatStore.getState().currentChatId).toBe('c2');
    expect(nav.navigateChat).toHaveBeenCalledWith('thread');
    renderScreen(<ChatThreadScreen />);
    expect(within(panel()).getByRole('status')).toHaveTextContent('Incoming voice call');
    ring('offer', { sdp: 'offer-sdp' }, 'k7', 'c2'); // the thread hears the rest itself
    expect(within(panel()).getByRole('button', { name: 'Accept' })).toBeEnabled();

    ring('ring', {}, 'k8', 'c1');
    await screen.findByText('Incoming voice call in Ada: click to open');
    ring('hangup', {}, 'k8', 'c1');
    await screen.findByText('Missed voice call in Ada');
  });
});
