// One thread screen's call: its state machine, its peer connection and media, and the signals
// it sends and answers. The screen owns one session for as long as it is mounted; nothing of a
// call is persisted. A call lives only while its thread is on screen: leaving the thread ends
// it for both sides, and a call that rang while the thread was away is taken from the inbox
// when it comes back. Ringing and dialling stop after the ring time.
import { emitCallSignal } from '../relay/callSignals';
import { subscribeChat } from '../relay/relayConnection';
import type { CallSignalFrame } from '../relay/relayClient';
import { authStore, relayStore } from '../stores';
import { callInbox, RING_TIMEOUT_MS, type HeldCall } from './callInbox';
import { makeCallSignal, newCallId, readCallSignal, REJECT_REASONS, type CallCandidate, type CallEvent, type CallMode, type CallSignal, type CallSignalExtra } from './callSignal';
import { fetchIceServers } from './iceServers';
import { errorText } from '../text/errorText';

export type CallState = 'idle' | 'dialing' | 'incoming' | 'connecting' | 'active' | 'failed' | 'ended';

export const NO_WEBRTC_TEXT = 'Calls are not available in this window: its web view has no WebRTC.';
export const NO_MEDIA_TEXT = 'Media capture is unavailable in this desktop webview.';
export const DROPPED_TEXT = 'Peer connection dropped.';
export const INTERRUPTED_STATUS = 'Call interrupted';
/** A caller's End that could not reach the relay: the other side's ring stops only with its ring time. */
export const MAY_STILL_RING_TEXT = 'The relay is not connected, so the other side was not told: the call may still ring there for up to 45 seconds.';
/** A callee's Decline that could not reach the relay. */
export const CALLER_NOT_TOLD_TEXT = 'The relay is not connected, so the caller was not told: their call goes on until it times out.';
export const CROSSED_TEXT = 'You both called at once: their call rings here instead of yours.';

/** What the caller sees of a refusal, by the reason the callee gave. */
export function refusalText(reason: string | undefined): { status: string; error: string | null } {
  switch (reason) {
    case REJECT_REASONS.unsupported:
      return { status: 'Call declined', error: 'Their app cannot take calls on that device: its window has no WebRTC.' };
    case REJECT_REASONS.busy:
      return { status: 'Call declined', error: 'They are in another call.' };
    case REJECT_REASONS.crossed:
      return { status: 'Calls crossed', error: CROSSED_TEXT };
    default:
      return { status: 'Call rejected', error: null };
  }
}

/** What the screen draws of the call. A new object after every change. */
export interface CallView {
  state: CallState;
  callId: string | null;
  mode: CallMode;
  status: string | null;
  error: string | null;
  localStream: MediaStream | null;
  remoteStream: MediaStream | null;
  /** An offer with its SDP is held, so Accept can answer it. */
  offerHeld: boolean;
  /** The page has a peer connection at all. */
  supported: boolean;
}

type PeerConnectionClass = new (config: RTCConfiguration) => RTCPeerConnection;
type GetUserMedia = (constraints: MediaStreamConstraints) => Promise<MediaStream>;

/** The page's WebRTC, looked up when used (the desktop window's web view has none). */
export function pagePeerConnection(): PeerConnectionClass | null {
  return typeof globalThis.RTCPeerConnection === 'function' ? globalThis.RTCPeerConnection : null;
}

function pageGetUserMedia(): GetUserMedia | null {
  const devices = globalThis.navigator?.mediaDevices;
  return devices && typeof devices.getUserMedia === 'function' ? devices.getUserMedia.bind(devices) : null;
}

// States in which a call is being set up or held: another call's ring is refused then.
const BUSY: ReadonlySet<CallState> = new Set(['dialing', 'connecting', 'active']);
// States in which leaving the thread ends a call the user should hear about.
const LIVE: ReadonlySet<CallState> = new Set(['dialing', 'incoming', 'connecting', 'active']);

/** Thrown when the call an async step belonged to was reset while the step waited. */
class Superseded extends Error {}

export class CallSession {
  private chatId: string | null = null;
  private state: CallState = 'idle';
  private callId: string | null = null;
  private mode: CallMode = 'voice';
  private status: string | null = null;
  private error: string | null = null;
  private pc: RTCPeerConnection | null = null;
  private localStream: MediaStream | null = null;
  private remoteStream: MediaStream | null = null;
  private heldOffer: CallSignal | null = null;
  private queue: CallCandidate[] = [];
  // Ends an unanswered ring or dial; cleared with the call.
  private timer: ReturnType<typeof setTimeout> | null = null;
  private timerFor: string | null = null;
  // Bumped by every reset: an async step that finds it changed stops and releases what it made.
  private generation = 0;
  // Calls refused or ended here, newest last. Their caller may still have an offer on its way
  // (it is sent after the ring, once the offer is made): arriving when this side is free again,
  // it must not ring as a new call the caller has already given up.
  private readonly over: string[] = [];
  private readonly listeners = new Set<() => void>();
  private view: CallView;

  /** `notify` tells the user what the panel cannot, since it closes with the call. */
  constructor(private readonly notify: (text: string) => void = () => {}) {
    this.view = this.makeView();
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getView = (): CallView => this.view;

  private makeView(): CallView {
    const offer = this.heldOffer;
    return {
      state: this.state,
      callId: this.callId,
      mode: this.mode,
      status: this.status,
      error: this.error,
      localStream: this.localStream,
      remoteStream: this.remoteStream,
      offerHeld: offer !== null && offer.sdp !== undefined,
      supported: pagePeerConnection() !== null,
    };
  }

  private emit(): void {
    this.view = this.makeView();
    for (const listener of [...this.listeners]) listener();
  }

  private set(patch: { state?: CallState; status?: string | null; error?: string | null }): void {
    if (patch.state !== undefined) this.state = patch.state;
    if (patch.status !== undefined) this.status = patch.status;
    if (patch.error !== undefined) this.error = patch.error;
    this.emit();
  }

  private live(generation: number): void {
    if (generation !== this.generation) throw new Superseded();
  }

  private fail(error: unknown, generation: number): void {
    if (error instanceof Superseded || generation !== this.generation) return;
    this.set({ state: 'failed', error: errorText(error) });
  }

  /**
   * The open chat changed. A call belongs to the chat it was made in: it ends as End ends it,
   * its hang-up going to that chat, before signals of the new chat are heard. A call ringing in
   * the new chat while it was off screen is taken over, as incoming. Answers whether a call
   * under way was ended, so the screen can say so.
   */
  setChat(chatId: string | null): boolean {
    if (chatId === this.chatId) return false;
    const ended = this.leave();
    this.chatId = chatId;
    const held = chatId ? callInbox.take(chatId) : null;
    if (held) this.replay(held);
    return ended;
  }

  /**
   * The screen went away: a call under way ends for both sides (its hang-up is sent), and the
   * connection, camera and microphone are released. Answers whether a call was ended.
   */
  dispose(): boolean {
    const ended = this.leave();
    this.resetCall();
    return ended;
  }

  private leave(): boolean {
    if (this.state === 'idle') return false;
    const live = LIVE.has(this.state);
    this.hangUpCall();
    return live;
  }

  private replay(held: HeldCall): void {
    for (const signal of held.signals) void this.handleCallSignal(signal, held.since);
  }

  private arm(callId: string, since: number, fire: () => void): void {
    if (this.timerFor === callId) return;
    if (this.timer) clearTimeout(this.timer);
    this.timerFor = callId;
    this.timer = setTimeout(fire, Math.max(0, since + RING_TIMEOUT_MS - Date.now()));
  }

  private disarm(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    this.timerFor = null;
  }

  /** A ring nobody answered: it stops here as a missed call, whether or not the caller's hang-up came. */
  private missed(callId: string): void {
    if (this.state !== 'incoming' || this.callId !== callId) return;
    const mode = this.mode;
    this.markOver(callId);
    this.resetCall();
    this.set({ state: 'ended', status: `Missed ${mode} call`, error: null });
  }

  /** A dial nobody answered: the caller gives up and tells the other side. */
  private noAnswer(callId: string): void {
    if (this.state !== 'dialing' || this.callId !== callId) return;
    this.markOver(callId);
    try {
      this.sendCallEvent('hangup', { reason: 'local hangup' });
    } catch {
      // The other side's own ring time ends it there.
    }
    this.resetCall();
    this.set({ state: 'ended', status: 'No answer', error: null });
  }

  sendCallEvent(event: CallEvent, extra: CallSignalExtra = {}, about: { callId: string; mode: CallMode } | null = null): void {
    const deviceId = authStore.getState().deviceId;
    const callId = about?.callId ?? this.callId;
    if (!this.chatId || !deviceId || !callId) return;
    const head = { callId, chatId: this.chatId, fromDeviceId: deviceId, mode: about?.mode ?? this.mode, event, ts: Date.now() };
    emitCallSignal(this.chatId, makeCallSignal(head, extra));
  }

  private async getLocalMedia(mode: CallMode, generation: number): Promise<MediaStream> {
    if (this.localStream) return this.localStream;
    const getUserMedia = pageGetUserMedia();
    if (!getUserMedia) throw new Error(NO_MEDIA_TEXT);
    const constraints: MediaStreamConstraints = {
      audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true },
      ...(mode === 'video' ? { video: { facingMode: 'user', width: { ideal: 1280 }, height: { ideal: 720 } } } : {}),
    };
    const stream = await getUserMedia(constraints);
    if (generation !== this.generation) {
      for (const track of stream.getTracks()) track.stop();
      throw new Superseded();
    }
    this.localStream = stream;
    this.emit();
    return stream;
  }

  private async ensurePeerConnection(mode: CallMode, generation: number): Promise<RTCPeerConnection> {
    if (this.pc) return this.pc;
    const PeerConnection = pagePeerConnection();
    if (!PeerConnection) throw new Error(NO_WEBRTC_TEXT);
    const iceServers = await fetchIceServers(relayStore.getState().serverUrl, authStore.getState().relayToken);
    this.live(generation);
    const pc = new PeerConnection({ iceServers });
    this.pc = pc;
    pc.onicecandidate = (event) => {
      if (this.pc !== pc || !event.candidate) return;
      const json = event.candidate.toJSON();
      if (!json.candidate) return;
      const candidate: CallCandidate = {
        candidate: json.candidate,
        sdpMid: json.sdpMid ?? null,
        sdpMLineIndex: json.sdpMLineIndex ?? null,
        usernameFragment: json.usernameFragment ?? null,
      };
      try {
        this.sendCallEvent('ice', { candidate });
      } catch {
        // A candidate that cannot go out is lost; the others may still connect the call.
      }
    };
    pc.ontrack = (event) => {
      if (this.pc !== pc) return;
      this.remoteStream = event.streams[0] ?? this.remoteStream ?? (typeof MediaStream === 'function' ? new MediaStream([event.track]) : null);
      this.set({ state: 'active', status: 'Call active', error: null });
    };
    pc.onconnectionstatechange = () => {
      if (this.pc !== pc) return;
      const state = pc.connectionState;
      if (state === 'connected') this.set({ state: 'active', status: 'Call active', error: null });
      else if (state === 'failed' || state === 'disconnected') this.set({ state: 'failed', status: INTERRUPTED_STATUS, error: DROPPED_TEXT });
    };
    const stream = await this.getLocalMedia(mode, generation);
    for (const track of stream.getTracks()) pc.addTrack(track, stream);
    return pc;
  }

  private addToPeer(pc: RTCPeerConnection, candidate: CallCandidate): void {
    try {
      void pc.addIceCandidate(candidate).catch(() => {});
    } catch {
      // A candidate the connection cannot take is skipped.
    }
  }

  addRemoteCandidate(candidate: CallCandidate): void {
    if (!candidate.candidate) return;
    const pc = this.pc;
    // Behind candidates still waiting, so they all reach the connection in arrival order.
    if (!pc || !pc.remoteDescription || this.queue.length > 0) {
      this.queue.push(candidate);
      return;
    }
    this.addToPeer(pc, candidate);
  }

  flushRemoteCandidates(): void {
    const pc = this.pc;
    if (!pc) return;
    const waiting = this.queue;
    this.queue = [];
    for (const candidate of waiting) this.addToPeer(pc, candidate);
  }

  resetCall(): void {
    this.generation += 1;
    this.disarm();
    const pc = this.pc;
    this.pc = null;
    if (pc) {
      pc.onicecandidate = null;
      pc.ontrack = null;
      pc.onconnectionstatechange = null;
      try {
        pc.close();
      } catch {
        // Already closed.
      }
    }
    this.callId = null;
    for (const track of this.localStream?.getTracks() ?? []) track.stop();
    this.localStream = null;
    this.queue = [];
    this.remoteStream = null;
    this.heldOffer = null;
    this.emit();
  }

  async startCall(mode: CallMode): Promise<void> {
    const chatId = this.chatId;
    if (!chatId || !authStore.getState().deviceId || relayStore.getState().status !== 'connected') return;
    if (this.state !== 'idle') return;
    const generation = this.generation;
    try {
      subscribeChat(chatId);
      this.callId = newCallId();
      this.mode = mode;
      this.set({ state: 'dialing', status: `Calling ${mode}`, error: null });
      const callId = this.callId;
      this.arm(callId, Date.now(), () => this.noAnswer(callId));
      const pc = await this.ensurePeerConnection(mode, generation);
      this.sendCallEvent('ring');
      const offer = await pc.createOffer({ offerToReceiveAudio: true, offerToReceiveVideo: mode === 'video' });
      this.live(generation);
      await pc.setLocalDescription(offer);
      this.live(generation);
      this.sendCallEvent('offer', { sdp: offer.sdp ?? pc.localDescription?.sdp ?? '' });
    } catch (error) {
      this.fail(error, generation);
    }
  }

  /** A "webrtc-signal" frame from the relay; anything that is not a signal of its chat is dropped. */
  handleFrame(frame: CallSignalFrame): Promise<void> {
    const signal = readCallSignal(frame.signal);
    // A signal speaks for the chat its frame came through, never for another.
    if (!signal || signal.chatId !== frame.chatId) return Promise.resolve();
    return this.handleCallSignal(signal);
  }

  /** `since`: when the call began ringing here, for a ring held while the thread was away. */
  async handleCallSignal(signal: CallSignal, since: number = Date.now()): Promise<void> {
    if (!this.chatId || signal.chatId !== this.chatId) return;
    if (signal.fromDeviceId === authStore.getState().deviceId) return;
    const generation = this.generation;
    try {
      if (signal.event === 'ring' || signal.event === 'offer') {
        this.incoming(signal, since);
        return;
      }
      if (signal.callId !== this.callId) return;
      switch (signal.event) {
        case 'answer': {
          const pc = this.pc;
          if (signal.sdp === undefined || !pc) return;
          await pc.setRemoteDescription({ type: 'answer', sdp: signal.sdp });
          this.live(generation);
          this.flushRemoteCandidates();
          // Media may already have arrived while the answer was applied.
          if (this.state !== 'active') this.set({ state: 'connecting', status: 'Answer received' });
          return;
        }
        case 'ice':
          if (signal.candidate) this.addRemoteCandidate(signal.candidate);
          return;
        case 'hangup':
          this.markOver(signal.callId);
          this.resetCall();
          this.set({ state: 'ended', status: 'Call ended' });
          return;
        case 'reject':
          this.markOver(signal.callId);
          this.resetCall();
          this.set({ state: 'ended', ...refusalText(signal.reason) });
          return;
      }
    } catch (error) {
      this.fail(error, generation);
    }
  }

  private incoming(signal: CallSignal, since: number): void {
    // A page that can never answer declines every ring, with its reason, where the page hears
    // calls (the call inbox): nothing rings here.
    if (!pagePeerConnection()) return;
    const busy = BUSY.has(this.state);
    let error: string | null = null;
    if (signal.callId !== this.callId) {
      if (this.over.includes(signal.callId)) return;
      // Two dials that cross: both sides keep the call with the lower id, so they end in one.
      const crossed = this.state === 'dialing' && this.callId !== null;
      if (crossed && signal.callId < (this.callId as string)) {
        this.withdraw();
        error = CROSSED_TEXT;
      } else if (busy) {
        // One call at a time: the other is refused and the one under way goes on.
        this.markOver(signal.callId);
        try {
          this.sendCallEvent('reject', { reason: crossed ? REJECT_REASONS.crossed : REJECT_REASONS.busy }, { callId: signal.callId, mode: signal.mode });
        } catch {
          // The caller keeps ringing until it gives up; nothing to show here.
        }
        return;
      } else {
        // Refused as a crossing before their ring came: this ring is that other call.
        if (this.state === 'ended' && this.error === CROSSED_TEXT) error = CROSSED_TEXT;
        this.resetCall();
      }
    } else if (busy) {
      return; // a repeat of the call under way
    } else {
      error = this.error; // the ringing call's offer: what was said of it stands
    }
    this.callId = signal.callId;
    this.mode = signal.mode;
    if (signal.event === 'offer') this.heldOffer = signal;
    this.set({ state: 'incoming', status: `Incoming ${signal.mode} call`, error });
    const callId = signal.callId;
    this.arm(callId, since, () => this.missed(callId));
  }

  async acceptCall(): Promise<void> {
    const offer = this.heldOffer;
    if (this.state !== 'incoming' || !offer || offer.sdp === undefined || !pagePeerConnection()) return;
    const generation = this.generation;
    this.set({ state: 'connecting', status: 'Accepting call', error: null });
    try {
      const pc = await this.ensurePeerConnection(offer.mode, generation);
      await pc.setRemoteDescription({ type: 'offer', sdp: offer.sdp });
      this.live(generation);
      this.flushRemoteCandidates();
      const answer = await pc.createAnswer();
      this.live(generation);
      await pc.setLocalDescription(answer);
      this.live(generation);
      this.sendCallEvent('answer', { sdp: answer.sdp ?? pc.localDescription?.sdp ?? '' });
      this.heldOffer = null;
      this.emit();
    } catch (error) {
      this.fail(error, generation);
    }
  }

  /** This side's own dial gives way to the other side's call. */
  private withdraw(): void {
    const callId = this.callId;
    if (callId) {
      this.markOver(callId);
      try {
        this.sendCallEvent('hangup', { reason: REJECT_REASONS.crossed });
      } catch {
        // The other side refuses this call's ring by the same rule.
      }
    }
    this.resetCall();
  }

  private markOver(callId: string): void {
    callInbox.markOver(callId);
    if (this.over.includes(callId)) return;
    this.over.push(callId);
    if (this.over.length > 32) this.over.shift();
  }

  private finish(event: 'reject' | 'hangup', reason: string): void {
    const state = this.state;
    if (this.callId) {
      this.markOver(this.callId);
      try {
        this.sendCallEvent(event, { reason });
      } catch {
        // The call ends here regardless; a peer still waiting on it is not told, so the user is.
        if (state === 'dialing') this.notify(MAY_STILL_RING_TEXT);
        else if (state === 'incoming') this.notify(CALLER_NOT_TOLD_TEXT);
      }
    }
    this.resetCall();
    this.set({ state: 'idle', status: null, error: null });
  }

  declineCall(): void {
    this.finish('reject', REJECT_REASONS.declined);
  }

  hangUpCall(): void {
    this.finish('hangup', 'local hangup');
  }
}
