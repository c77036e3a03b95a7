// The call's places in the thread: two buttons in the header, and a panel under it while a call
// is not idle (or, where the web view cannot place calls, a line that says so). The call itself
// lives in the screen's call session. Only chats with people have calls.
import { useEffect, useRef } from 'react';
import { Icon } from '../../components/Icon';
import { NO_WEBRTC_TEXT } from '../../calls/callSession';
import type { CallController } from '../../calls/useCallSession';
import { useAuthStore, useRelayStore, type ChatRecord } from '../../stores';
import './calls.css';

/** Calls go to people over the relay: local notes and AI chats have no one to ring. */
export const chatCanHaveCalls = (chat: Pick<ChatRecord, 'chatType'>) => chat.chatType !== 'ai' && chat.chatType !== 'system';

export function CallButtons({ call }: { call: CallController }) {
  const status = useRelayStore((s) => s.status);
  const deviceId = useAuthStore((s) => s.deviceId);
  const { view, session } = call;
  const enabled = view.supported && view.state === 'idle' && status === 'connected' && !!deviceId;
  const title = view.supported ? undefined : NO_WEBRTC_TEXT;
  return (
    <>
      <button type="button" className="vesk-icon-btn vesk-call-btn" aria-label="Call" title={title} disabled={!enabled} onClick={() => void session.startCall('voice')}>
        <Icon name="call" size={18} />
      </button>
      <button type="button" className="vesk-icon-btn vesk-call-btn" aria-label="Video call" title={title} disabled={!enabled} onClick={() => void session.startCall('video')}>
        <Icon name="video" size={18} />
      </button>
    </>
  );
}

/** A media element playing `stream`: streams are not attributes, so they are set on the node. */
function useStream<T extends HTMLMediaElement>(stream: MediaStream | null) {
  const ref = useRef<T>(null);
  useEffect(() => {
    const el = ref.current;
    if (el && el.srcObject !== stream) el.srcObject = stream;
  }, [stream]);
  return ref;
}

function VideoTile({ stream, label }: { stream: MediaStream | null; label: string }) {
  const ref = useStream<HTMLVideoElement>(stream);
  // Muted both: the remote sound plays once, from the hidden audio element.
  return <video ref={ref} className="vesk-call-tile" aria-label={label} data-tile={label} autoPlay playsInline muted />;
}

function RemoteAudio({ stream }: { stream: MediaStream | null }) {
  const ref = useStream<HTMLAudioElement>(stream);
  return <audio ref={ref} className="vesk-call-audio" autoPlay hidden />;
}

export function CallPanel({ call }: { call: CallController }) {
  const { view, session } = call;
  // The buttons' tooltip reaches no keyboard or touch user: the reason is also a visible line.
  if (view.state === 'idle' && !view.supported) {
    return (
      <p className="vesk-call-note" role="note">
        {NO_WEBRTC_TEXT}
      </p>
    );
  }
  if (view.state === 'idle') return null;
  const failed = view.state === 'failed';
  const canAccept = view.offerHeld && view.supported;
  const showTiles = view.mode === 'video' || view.remoteStream !== null;
  return (
    <section className="vesk-call-panel" aria-label="Call" data-call-state={view.state}>
      <div className="vesk-call-panel__row">
        <div className="vesk-call-panel__text">
          <div className="vesk-call-panel__status" role="status" style={failed ? { color: 'var(--vk-bad)' } : undefined}>
            {view.status ?? `${view.mode} call`}
          </div>
          {view.error && (
            <div className="vesk-call-panel__error" role="alert">
              {view.error}
            </div>
          )}
        </div>
        <div className="vesk-call-panel__actions">
          {view.state === 'incoming' && (
            <>
              <button type="button" className="vesk-primary-btn vesk-call-accept" disabled={!canAccept} onClick={() => void session.acceptCall()}>
                Accept
              </button>
              <button type="button" className="vesk-primary-btn vesk-call-plain" onClick={() => session.declineCall()}>
                Decline
              </button>
            </>
          )}
          <button type="button" className="vesk-primary-btn vesk-danger-btn" onClick={() => session.hangUpCall()}>
            End
          </button>
        </div>
      </div>
      {showTiles && (
        <div className="vesk-call-panel__tiles">
          <VideoTile stream={view.localStream} label="Your video" />
          <VideoTile stream={view.remoteStream} label="Peer video" />
        </div>
      )}
      <RemoteAudio stream={view.remoteStream} />
    </section>
  );
}
