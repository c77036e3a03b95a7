// Stand-ins for the page's WebRTC in unit tests: a peer connection the test drives by hand, and
// media capture whose tracks count their stops.
import { vi } from 'vitest';

export interface FakeTrack {
  kind: string;
  stops: number;
  stop(): void;
}

export function fakeStream(kinds: string[]): MediaStream {
  const tracks: FakeTrack[] = kinds.map((kind) => ({
    kind,
    stops: 0,
    stop() {
      this.stops += 1;
    },
  }));
  return { id: `stream-${kinds.join('-')}`, getTracks: () => tracks, getVideoTracks: () => tracks.filter((t) => t.kind === 'video') } as unknown as MediaStream;
}

export const tracksOf = (stream: MediaStream | null) => (stream?.getTracks() ?? []) as unknown as FakeTrack[];

export class FakePeerConnection {
  static instances: FakePeerConnection[] = [];
  readonly config: RTCConfiguration;
  localDescription: RTCSessionDescriptionInit | null = null;
  remoteDescription: RTCSessionDescriptionInit | null = null;
  connectionState: RTCPeerConnectionState = 'new';
  closed = false;
  tracks: FakeTrack[] = [];
  /** The `candidate` texts added, in the order they were added. */
  added: string[] = [];
  offerOptions: RTCOfferOptions | undefined;
  rejectAdd = false;
  onicecandidate: ((e: { candidate: unknown }) => void) | null = null;
  ontrack: ((e: { streams: MediaStream[]; track: unknown }) => void) | null = null;
  onconnectionstatechange: (() => void) | null = null;

  constructor(config: RTCConfiguration) {
    this.config = config;
    FakePeerConnection.instances.push(this);
  }

  static latest(): FakePeerConnection {
    const pc = FakePeerConnection.instances.at(-1);
    if (!pc) throw new Error('no peer connection was made');
    return pc;
  }

  addTrack(track: FakeTrack): void {
    this.tracks.push(track);
  }

  async createOffer(options?: RTCOfferOptions) {
    this.offerOptions = options;
    return { type: 'offer' as const, sdp: 'offer-sdp' };
  }

  async createAnswer() {
    return { type: 'answer' as const, sdp: 'answer-sdp' };
  }

  async setLocalDescription(d: RTCSessionDescriptionInit) {
    this.localDescription = d;
  }

  async setRemoteDescription(d: RTCSessionDescriptionInit) {
    await Promise.resolve();
    this.remoteDescription = d;
  }

  addIceCandidate(c: RTCIceCandidateInit): Promise<void> {
    if (this.rejectAdd) return Promise.reject(new Error('bad candidate'));
    this.added.push(String(c.candidate));
    return Promise.resolve();
  }

  close(): void {
    this.closed = true;
    this.connectionState = 'closed';
  }

  // The network's side.
  gather(candidate: string | null): void {
    const json = { candidate, sdpMid: '0', sdpMLineIndex: 0, usernameFragment: 'uf' };
    this.onicecandidate?.({ candidate: candidate === null ? null : { toJSON: () => json } });
  }

  remoteTrack(stream: MediaStream): void {
    this.ontrack?.({ streams: [stream], track: stream.getTracks()[0] });
  }

  setState(state: RTCPeerConnectionState): void {
    this.connectionState = state;
    this.onconnectionstatechange?.();
  }
}

/** Installs the fakes (or, with `peer: false` / `media: false`, their absence). */
export function installFakeWebRtc({ peer = true, media = true }: { peer?: boolean; media?: boolean } = {}) {
  FakePeerConnection.instances = [];
  const streams: MediaStream[] = [];
  const getUserMedia = vi.fn(async (c: MediaStreamConstraints) => {
    const stream = fakeStream(c.video ? ['audio', 'video'] : ['audio']);
    streams.push(stream);
    return stream;
  });
  vi.stubGlobal('RTCPeerConnection', peer ? FakePeerConnection : undefined);
  Object.defineProperty(navigator, 'mediaDevices', { value: media ? { getUserMedia } : undefined, configurable: true });
  return { getUserMedia, streams };
}

export function removeFakeWebRtc(): void {
  Object.defineProperty(navigator, 'mediaDevices', { value: undefined, configurable: true });
}
