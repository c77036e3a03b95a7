import { useEffect, useRef, useState } from 'react';
import type { NowPlaying } from '../../bridge/records';
import { invoke, isDesktop } from '../../shell';
import { bodyPadding, NUMERIC, usePoll, useStripForm, WidgetBody, type WidgetProps } from '../kit';

export const MUSIC_REFRESH_MS = 5000;
export const CONTROL_REREAD_MS = 300;

type Reading = { kind: 'track'; track: NowPlaying } | { kind: 'idle'; status: string };

function nowPlayingOf(v: unknown): NowPlaying | null | undefined {
  if (v === null) return null;
  if (typeof v !== 'object') return undefined;
  const r = v as Record<string, unknown>;
  const texts = ['track', 'artist', 'album', 'source'].every((k) => typeof r[k] === 'string');
  const numbers = ['position_secs', 'duration_secs'].every((k) => typeof r[k] === 'number' && Number.isFinite(r[k]));
  if (!texts || !numbers || typeof r.playing !== 'boolean') return undefined;
  return r as unknown as NowPlaying;
}

async function read(): Promise<Reading> {
  if (!isDesktop()) return { kind: 'idle', status: 'Desktop-only' };
  try {
    const answer = nowPlayingOf(await invoke('media_now_playing'));
    if (answer === undefined) return { kind: 'idle', status: 'No media player detected' };
    return answer === null ? { kind: 'idle', status: 'nothing playing' } : { kind: 'track', track: answer };
  } catch {
    return { kind: 'idle', status: 'No media player detected' };
  }
}

/** "3:18"; none, zero or a negative value is "0:00". */
export function clock(secs: number | null | undefined): string {
  if (secs === null || secs === undefined || !Number.isFinite(secs) || secs <= 0) return '0:00';
  const s = Math.floor(secs);
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

/** The track name's 32-bit string hash, made non-negative. */
export function trackHash(name: string): number {
  let h = 0;
  for (let i = 0; i < name.length; i += 1) h = (Math.imul(h, 31) + name.charCodeAt(i)) | 0;
  return Math.abs(h);
}

export function artwork(name: string) {
  const h = trackHash(name);
  const hue = h % 360;
  return {
    background: `linear-gradient(135deg, hsl(${hue}, 55%, 35%), hsl(${(hue + 40 + (h % 60)) % 360}, 65%, 22%))`,
    bars: [0, 1, 2, 3, 4].map((i) => ({ height: 8 + ((h + 7 * i) % 20), colour: `hsl(${160 + 12 * i}, 70%, 60%)`, seconds: 0.8 + 0.1 * i })),
  };
}

// Drawn rather than typed: the media glyphs (⏮ ⏸ ▶ ⏭ 🎵) are missing from common system fonts.
const GLYPHS: Record<string, string> = {
  '⏮': 'M6 5v14M18 5 9 12l9 7z',
  '⏸': 'M8 5v14M16 5v14',
  '▶': 'M7 5l12 7-12 7z',
  '⏭': 'M18 5v14M6 5l9 7-9 7z',
  '🎵': 'M9 18V5l11-2v13M9 18a3 3 0 1 1-6 0 3 3 0 0 1 6 0zM20 16a3 3 0 1 1-6 0 3 3 0 0 1 6 0z',
};

function Glyph({ glyph, size = 14 }: { glyph: string; size?: number }) {
  return (
    <svg width={size} height={size} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={1.8} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true" data-glyph={glyph}>
      <path d={GLYPHS[glyph]} />
    </svg>
  );
}

export default function MusicPlayer({ size }: WidgetProps) {
  const desktop = isDesktop();
  const poll = usePoll(read, desktop ? MUSIC_REFRESH_MS : null);
  const reading = poll.data;
  const track = reading?.kind === 'track' ? reading.track : null;
  const [position, setPosition] = useState(0);
  const reread = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => {
    if (track) setPosition(track.position_secs);
  }, [track]);

  useEffect(() => {
    if (!track?.playing) return;
    const t = setInterval(() => setPosition((p) => Math.min(p + 1, Math.max(track.duration_secs, p))), 1000);
    return () => clearInterval(t);
  }, [track]);

  useEffect(() => () => clearTimeout(reread.current), []);

  const control = (action: string) => {
    void invoke('media_control', { action }).catch(() => {});
    clearTimeout(reread.current);
    reread.current = setTimeout(poll.refresh, CONTROL_REREAD_MS);
  };

  const strip = useStripForm();
  const pad = bodyPadding(size);
  const small = size === 'small';
  const status = !desktop ? 'Desktop-only' : reading?.kind === 'idle' ? reading.status : 'connecting';
  const buttons = track && [
    { glyph: '⏮', title: 'Previous', action: 'prev' },
    { glyph: track.playing ? '⏸' : '▶', title: track.playing ? 'Pause' : 'Play', action: 'playpause' },
    { glyph: '⏭', title: 'Next', action: 'next' },
  ];
  const roundButton = (b: { glyph: string; title: string; action: string }, width: number) => (
    <button
      key={b.action}
      type="button"
      title={b.title}
      aria-label={b.title}
      onClick={() => control(b.action)}
      style={{ width, height: width, flexShrink: 0, borderRadius: '50%', border: '1px solid var(--vk-line-2)', background: 'transparent', color: 'var(--vk-fg-1)', cursor: 'pointer', display: 'inline-flex', alignItems: 'center', justifyContent: 'center', padding: 0 }}
    >
      <Glyph glyph={b.glyph} size={width < 30 ? 11 : 13} />
    </button>
  );

  if (strip) {
    // The strip's 60 px tile: the track and its three controls on one row, or the status and Refresh.
    return (
      <WidgetBody size={size} style={{ flexDirection: 'row', alignItems: 'center', gap: 6 }}>
        <div data-widget="music-player" style={{ minWidth: 0, flex: 1, lineHeight: '14px' }}>
          <div data-music-status="" style={{ fontSize: 11, fontWeight: 600, color: 'var(--vk-fg-1)', whiteSpace: 'nowrap', overflow: 'hidden', textOverflow: 'ellipsis' }} title={track?.track}>
            {track ? track.track : status.toLowerCase()}
          </div>
          {track && <div style={{ fontSize: 10, color: 'var(--vk-fg-3)', whiteSpace: 'nowrap', overflow: 'hidden', textOverflow: 'ellipsis' }}>{track.artist}</div>}
        </div>
        {buttons ? (
          buttons.map((b) => roundButton(b, 24))
        ) : (
          <button type="button" onClick={poll.refresh} style={{ minHeight: 24, padding: '0 8px', borderRadius: 6, border: '1px solid var(--vk-line-2)', background: 'transparent', color: 'var(--vk-fg-1)', fontSize: 11, cursor: 'pointer' }}>
            Refresh
          </button>
        )}
      </WidgetBody>
    );
  }

  if (!track) {
    return (
      <div data-widget="music-player" style={{ padding: pad, display: 'flex', alignItems: 'center', gap: 10 }}>
        <span aria-hidden="true" style={{ width: 44, height: 44, borderRadius: 10, flexShrink: 0, border: '1px solid var(--vk-line)', display: 'flex', alignItems: 'center', justifyContent: 'center', color: 'var(--vk-accent)' }}>
          <Glyph glyph="🎵" size={20} />
        </span>
        <div style={{ minWidth: 0, flex: 1 }}>
          <div data-music-status="" style={{ fontSize: 11, fontWeight: 600, color: 'var(--vk-fg-2)' }}>
            {status.toLowerCase()}
          </div>
          <div style={{ fontSize: 10, color: 'var(--vk-fg-4)' }}>Open Spotify or Apple Music to control playback here.</div>
        </div>
        <button type="button" onClick={poll.refresh} style={{ padding: '4px 10px', borderRadius: 6, border: '1px solid var(--vk-line-2)', background: 'transparent', color: 'var(--vk-fg-1)', fontSize: 11, cursor: 'pointer' }}>
          Refresh
        </button>
      </div>
    );
  }

  const art = artwork(track.track);
  const tile = small ? 56 : 72;
  const shown = Math.min(position, Math.max(track.duration_secs, 0));
  const percent = track.duration_secs > 0 ? Math.min(100, (shown / track.duration_secs) * 100) : 0;
  const byline = small ? track.artist : `${track.artist} — ${track.album}`;
  return (
    <div data-widget="music-player" style={{ padding: pad, display: 'flex', flexDirection: 'column', gap: 8 }}>
      <div style={{ display: 'flex', alignItems: 'center', gap: 6, fontSize: 10 }}>
        <span style={{ width: 6, height: 6, borderRadius: '50%', background: track.playing ? 'var(--vk-accent)' : 'var(--vk-fg-4)' }} />
        <span style={{ color: 'var(--vk-fg-2)', fontWeight: 600 }}>{track.playing ? 'Now Playing' : 'Paused'}</span>
        <span style={{ marginLeft: 'auto', color: 'var(--vk-fg-4)', fontFamily: 'var(--vk-font-mono)' }}>{track.source.toUpperCase()}</span>
      </div>
      <div style={{ display: 'flex', alignItems: 'center', gap: 10 }}>
        <div aria-hidden="true" data-artwork="" style={{ width: tile, height: tile, borderRadius: 10, flexShrink: 0, background: art.background, display: 'flex', alignItems: 'flex-end', justifyContent: 'center', gap: 3, paddingBottom: 8 }}>
          {art.bars.map((b, i) => (
            <span
              key={i}
              style={{
                width: 4,
                height: b.height,
                borderRadius: 2,
                background: b.colour,
                opacity: track.playing ? 1 : 0.5,
                animation: track.playing ? `vesk-skeleton-pulse ${b.seconds.toFixed(1)}s infinite` : undefined,
              }}
            />
          ))}
        </div>
        <div style={{ minWidth: 0, flex: 1 }}>
          <div title={track.track} style={{ fontSize: 13, fontWeight: 600, color: 'var(--vk-fg-1)', whiteSpace: 'nowrap', overflow: 'hidden', textOverflow: 'ellipsis' }}>
            {track.track}
          </div>
          <div title={`${track.artist} — ${track.album}`} style={{ fontSize: 11, color: 'var(--vk-fg-3)', whiteSpace: 'nowrap', overflow: 'hidden', textOverflow: 'ellipsis' }}>
            {byline}
          </div>
        </div>
      </div>
      <div role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={Math.round(percent)} style={{ height: 3, borderRadius: 2, background: 'var(--vk-line)' }}>
        <div style={{ width: `${percent}%`, height: '100%', borderRadius: 2, background: 'var(--vk-accent)' }} />
      </div>
      <div style={{ ...NUMERIC, display: 'flex', justifyContent: 'space-between', fontSize: 10, color: 'var(--vk-fg-3)' }}>
        <span data-position="">{clock(shown)}</span>
        <span data-duration="">{clock(track.duration_secs)}</span>
      </div>
      <div style={{ display: 'flex', justifyContent: 'center', gap: 10 }}>
        {buttons?.map((b) => roundButton(b, 30))}
      </div>
    </div>
  );
}
