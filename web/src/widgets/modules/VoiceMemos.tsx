import { useEffect, useRef, useState } from 'react';
import { Empty, Icon, isRecord, NUMERIC, plainButton, readItems, SetAsideNote, useStoredJson, useStripForm, WidgetBody, type WidgetProps } from '../kit';
import { deleteRecording, getRecording, putRecording } from '../logic/memoStore';

export interface Memo {
  id: string;
  name: string;
  duration: number;
  timestamp: number;
}
export const KEEP = 20;
const BARS = 20;

const isMemo = (v: unknown): v is Memo => isRecord(v) && typeof v.id === 'string' && typeof v.name === 'string' && typeof v.duration === 'number' && typeof v.timestamp === 'number';
const isMemos = readItems(isMemo);

export function memoTime(t: number, now = Date.now()): string {
  const d = new Date(t);
  if (d.toDateString() === new Date(now).toDateString()) return d.toLocaleTimeString('en-US', { hour: '2-digit', minute: '2-digit' });
  return d.toLocaleDateString('en-US', { month: 'short', day: 'numeric' });
}

export function memoDuration(seconds: number): string {
  const s = Math.floor(seconds);
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

interface Recording {
  recorder: MediaRecorder;
  stream: MediaStream;
  audio: AudioContext | null;
  analyser: AnalyserNode | null;
  chunks: Blob[];
  started: number;
  frame: number;
}

/** What a microphone that did not start tells the user: what happened and what to do. */
export function microphoneFailure(e: unknown): string {
  const name = e instanceof Error || e instanceof DOMException ? e.name : '';
  const message = e instanceof Error || e instanceof DOMException ? e.message : '';
  if (name === 'NotAllowedError' || name === 'SecurityError') return 'Microphone access denied. Allow the microphone for this app, then try again.';
  if (name === 'NotFoundError' || name === 'OverconstrainedError' || /constraint/i.test(message)) return 'No microphone found. Connect one, then try again.';
  if (name === 'NotReadableError' || name === 'AbortError') return 'The microphone could not be started: another program may be using it. Close it there, then try again.';
  return 'The microphone could not be started. Try again.';
}

export default function VoiceMemos({ id, size }: WidgetProps) {
  const [memos, setMemos, , setAside] = useStoredJson<Memo[]>(`vesk-widget-voicememos-${id}`, () => [], isMemos);
  const [recording, setRecording] = useState(false);
  const [levels, setLevels] = useState<number[]>([]);
  const strip = useStripForm();
  const [failure, setFailure] = useState<string | null>(null);
  const [playing, setPlaying] = useState<string | null>(null);
  const rec = useRef<Recording | null>(null);
  const player = useRef<{ id: string; audio: HTMLAudioElement; url: string } | null>(null);
  const memosRef = useRef(memos);
  memosRef.current = memos;

  const stopPlayer = () => {
    const p = player.current;
    if (!p) return;
    p.audio.pause();
    URL.revokeObjectURL(p.url);
    player.current = null;
    setPlaying(null);
  };

  const release = (r: Recording) => {
    cancelAnimationFrame(r.frame);
    for (const t of r.stream.getTracks()) t.stop();
    void r.audio?.close().catch(() => {});
  };

  useEffect(
    () => () => {
      if (rec.current) {
        rec.current.recorder.onstop = null;
        if (rec.current.recorder.state !== 'inactive') rec.current.recorder.stop();
        release(rec.current);
      }
      stopPlayer();
    },
    [],
  );

  const finish = async (r: Recording) => {
    const blob = new Blob(r.chunks, { type: 'audio/webm' });
    const now = Date.now();
    const memo: Memo = { id: `memo-${now}`, name: `Recording ${memosRef.current.length + 1}`, duration: (now - r.started) / 1000, timestamp: now };
    try {
      await putRecording(memo.id, blob);
    } catch {
      setFailure('Failed to save recording');
      return;
    }
    const list = memosRef.current;
    const dropped = list.length >= KEEP ? list.slice(KEEP - 1) : [];
    for (const old of dropped) await deleteRecording(old.id).catch(() => {});
    setMemos((l) => [memo, ...l.filter((m) => !dropped.some((d) => d.id === m.id))].slice(0, KEEP));
  };

  const start = async () => {
    setFailure(null);
    try {
      if (!navigator.mediaDevices?.getUserMedia) throw new DOMException('no capture interface', 'NotFoundError');
      const stream = await navigator.mediaDevices.getUserMedia({ audio: true });
      const recorder = new MediaRecorder(stream);
      let audio: AudioContext | null = null;
      let analyser: AnalyserNode | null = null;
      try {
        audio = new AudioContext();
        analyser = audio.createAnalyser();
        analyser.fftSize = 64;
        audio.createMediaStreamSource(stream).connect(analyser);
      } catch {
        analyser = null;
      }
      const r: Recording = { recorder, stream, audio, analyser, chunks: [], started: Date.now(), frame: 0 };
      recorder.ondataavailable = (e) => {
        if (e.data.size > 0) r.chunks.push(e.data);
      };
      recorder.onstop = () => {
        release(r);
        void finish(r);
      };
      const bins = new Uint8Array(analyser ? analyser.frequencyBinCount : 0);
      const draw = () => {
        if (r.analyser) {
          r.analyser.getByteFrequencyData(bins);
          setLevels(Array.from(bins.slice(0, BARS)));
        }
        r.frame = requestAnimationFrame(draw);
      };
      r.frame = requestAnimationFrame(draw);
      recorder.start();
      rec.current = r;
      setRecording(true);
    } catch (e) {
      console.warn('[VoiceMemos] the microphone did not start:', e);
      setFailure(microphoneFailure(e));
    }
  };

  const stop = () => {
    const r = rec.current;
    rec.current = null;
    setRecording(false);
    setLevels([]);
    if (r && r.recorder.state !== 'inactive') r.recorder.stop();
  };

  const play = async (m: Memo) => {
    if (playing === m.id) {
      stopPlayer();
      return;
    }
    stopPlayer();
    const blob = await getRecording(m.id).catch(() => undefined);
    if (!blob) return;
    const url = URL.createObjectURL(blob);
    const audio = new Audio(url);
    player.current = { id: m.id, audio, url };
    audio.onended = () => {
      if (player.current?.audio === audio) stopPlayer();
      else URL.revokeObjectURL(url);
    };
    setPlaying(m.id);
    audio.play().catch(() => {
      if (player.current?.audio === audio) stopPlayer();
    });
  };

  const remove = async (m: Memo) => {
    if (playing === m.id) stopPlayer();
    await deleteRecording(m.id).catch(() => {});
    setMemos((l) => l.filter((x) => x.id !== m.id));
  };

  const controls = (
    <>
      <button
        type="button"
        title={recording ? 'Stop recording' : 'Start recording'}
        aria-label={recording ? 'Stop recording' : 'Start recording'}
        onClick={() => (recording ? stop() : void start())}
        style={{ width: 30, height: 30, borderRadius: '50%', border: '2px solid var(--vk-bad)', background: recording ? 'var(--vk-bad)' : 'var(--vk-bg-2)', cursor: 'pointer', padding: 0, color: 'var(--vk-fg-1)', display: 'flex', alignItems: 'center', justifyContent: 'center' }}
      >
        {recording ? <Icon name="square" size={12} /> : <span aria-hidden="true" style={{ width: 10, height: 10, borderRadius: '50%', background: 'var(--vk-bad)' }} />}
      </button>
      {recording && (
        <span style={{ display: 'flex', alignItems: 'center', gap: 6 }}>
          <span className="vesk-rec-dot" style={{ width: 8, height: 8, borderRadius: '50%', background: 'var(--vk-bad)', animation: 'vesk-skeleton-pulse 1s infinite' }} />
          <svg width={BARS * 6} height={24} aria-hidden="true">
            {Array.from({ length: BARS }, (_, i) => {
              const h = ((levels[i] ?? 0) / 255) * 24;
              return <rect key={i} x={i * 6} y={(24 - h) / 2} width={4} height={h} fill="var(--vk-bad)" />;
            })}
          </svg>
        </span>
      )}
    </>
  );
  const newest = memos[0];
  if (strip) {
    // The strip's 60 px tile: the record button beside the newest memo and its play button.
    return (
      <WidgetBody size={size}>
        <SetAsideNote count={setAside} />
        <div style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
          {controls}
          {!recording &&
            (newest ? (
              <span data-memo={newest.id} style={{ display: 'flex', alignItems: 'center', gap: 6, flex: 1, minWidth: 0 }}>
                <button type="button" aria-label={playing === newest.id ? `Stop ${newest.name}` : `Play ${newest.name}`} style={{ ...plainButton, width: 24, height: 24, flexShrink: 0, padding: 0, display: 'inline-flex', alignItems: 'center', justifyContent: 'center', color: 'var(--vk-accent)' }} onClick={() => void play(newest)}>
                  <Icon name={playing === newest.id ? 'square' : 'play'} size={12} />
                </button>
                <span style={{ minWidth: 0, lineHeight: '13px' }}>
                  <span style={{ display: 'block', color: 'var(--vk-fg-1)', whiteSpace: 'nowrap', overflow: 'hidden', textOverflow: 'ellipsis' }}>{newest.name}</span>
                  <span style={{ ...NUMERIC, fontSize: 10, color: 'var(--vk-fg-4)' }}>{memoDuration(newest.duration)}{memos.length > 1 ? ` · ${memos.length} memos` : ''}</span>
                </span>
              </span>
            ) : (
              <span style={{ fontSize: 11, color: 'var(--vk-fg-4)' }}>nothing recorded yet</span>
            ))}
        </div>
        {failure && <div role="alert" style={{ fontSize: 10, color: 'var(--vk-bad)', whiteSpace: 'nowrap', overflow: 'hidden', textOverflow: 'ellipsis' }}>{failure}</div>}
      </WidgetBody>
    );
  }

  return (
    <WidgetBody size={size}>
      <SetAsideNote count={setAside} />
      <div style={{ display: 'flex', alignItems: 'center', gap: 8 }}>
        {controls}
      </div>
      {failure && <div role="alert" style={{ fontSize: 10, color: 'var(--vk-bad)' }}>{failure}</div>}
      {memos.length === 0 && !recording ? (
        <Empty>nothing recorded yet</Empty>
      ) : (
        <div className="cyber-scroll" style={{ overflowY: 'auto', display: 'flex', flexDirection: 'column', gap: 3 }}>
          {memos.map((m) => (
            <div key={m.id} data-memo={m.id} style={{ display: 'flex', alignItems: 'center', gap: 6, background: 'var(--vk-bg-1)', borderRadius: 6, padding: '3px 6px' }}>
              <button type="button" aria-label={playing === m.id ? `Stop ${m.name}` : `Play ${m.name}`} style={{ ...plainButton, color: 'var(--vk-accent)' }} onClick={() => void play(m)}>
                <Icon name={playing === m.id ? 'square' : 'play'} size={12} />
              </button>
              <span style={{ flex: 1, minWidth: 0 }}>
                <span style={{ display: 'block', color: 'var(--vk-fg-1)' }}>{m.name}</span>
                <span style={{ ...NUMERIC, fontSize: 10, color: 'var(--vk-fg-4)' }}>{memoTime(m.timestamp)} · {memoDuration(m.duration)}</span>
              </span>
              <button type="button" title="Delete" aria-label={`Delete ${m.name}`} style={plainButton} onClick={() => void remove(m)}>×</button>
            </div>
          ))}
        </div>
      )}
    </WidgetBody>
  );
}
