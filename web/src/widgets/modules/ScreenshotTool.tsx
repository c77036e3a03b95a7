import { useState } from 'react';
import { Empty, errorText, Failure, isRecord, NUMERIC, plainButton, readItems, SetAsideNote, smallButton, useStoredJson, WidgetBody, type WidgetProps } from '../kit';

export interface Capture {
  id: string;
  dataUrl: string;
  timestamp: number;
}

export const KEEP = 10;
// Captures share the page's storage with the chats and the session: ten full-screen PNGs
// would fill it, and then those writes would fail. Only the newest captures that fit in this
// much JSON are written; the rest stay while the widget is mounted.
export const STORED_BYTES = 1024 * 1024;

const isCapture = (v: unknown): v is Capture => isRecord(v) && typeof v.id === 'string' && typeof v.dataUrl === 'string' && typeof v.timestamp === 'number';
const isCaptures = readItems(isCapture);

/** The newest captures whose JSON list fits in `budget` characters. */
export function capturesToStore(list: Capture[], budget = STORED_BYTES): Capture[] {
  const out: Capture[] = [];
  let size = 2; // "[]"
  for (const c of list) {
    const more = JSON.stringify(c).length + (out.length > 0 ? 1 : 0);
    if (size + more > budget) break;
    out.push(c);
    size += more;
  }
  return out;
}

async function grabFrame(): Promise<string> {
  const devices = navigator.mediaDevices as MediaDevices | undefined;
  if (!devices?.getDisplayMedia) throw new Error('Screen capture is not available');
  const stream = await devices.getDisplayMedia({ video: true });
  try {
    const video = document.createElement('video');
    video.muted = true;
    video.playsInline = true;
    video.srcObject = stream;
    video.style.cssText = 'position:fixed;left:-10000px;top:0;width:1px;height:1px';
    document.body.appendChild(video);
    try {
      await video.play();
      await new Promise((r) => setTimeout(r, 100));
      const settings = stream.getVideoTracks()[0]?.getSettings() ?? {};
      const canvas = document.createElement('canvas');
      canvas.width = video.videoWidth || settings.width || 1280;
      canvas.height = video.videoHeight || settings.height || 720;
      const ctx = canvas.getContext('2d');
      if (!ctx) throw new Error('Canvas context unavailable');
      ctx.drawImage(video, 0, 0, canvas.width, canvas.height);
      return canvas.toDataURL('image/png');
    } finally {
      video.remove();
    }
  } finally {
    for (const t of stream.getTracks()) t.stop();
  }
}

/** The bytes of a base64 `data:` address (the capture), without a request. */
export function blobOf(dataUrl: string): Blob {
  const comma = dataUrl.indexOf(',');
  const type = /^data:([^;,]+)/.exec(dataUrl)?.[1] ?? 'application/octet-stream';
  const binary = atob(dataUrl.slice(comma + 1));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return new Blob([bytes], { type });
}

async function copyImage(dataUrl: string) {
  const blob = blobOf(dataUrl);
  await navigator.clipboard.write([new ClipboardItem({ 'image/png': blob })]);
}

function save(c: Capture) {
  const a = document.createElement('a');
  a.href = c.dataUrl;
  a.download = `screenshot-${c.timestamp}.png`;
  document.body.appendChild(a);
  a.click();
  a.remove();
}

export default function ScreenshotTool({ id, size }: WidgetProps) {
  const key = `vesk-widget-screenshots-${id}`;
  const [captures, setCaptures, , setAside] = useStoredJson<Capture[]>(key, () => [], isCaptures);
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const [openId, setOpenId] = useState<string | null>(null);

  // The whole list in memory, the part that fits in storage.
  const update = (next: (l: Capture[]) => Capture[]) => setCaptures(next, { write: (list) => capturesToStore(list) });

  const capture = async () => {
    setBusy(true);
    setFailure(null);
    try {
      const dataUrl = await grabFrame();
      const now = Date.now();
      update((l) => [{ id: `shot-${now}`, dataUrl, timestamp: now }, ...l].slice(0, KEEP));
    } catch (e) {
      setFailure(errorText(e) || 'Capture failed');
    } finally {
      setBusy(false);
    }
  };

  const open = captures.find((c) => c.id === openId);
  if (open) {
    return (
      <WidgetBody size={size}>
        <div style={{ display: 'flex', alignItems: 'center', gap: 4 }}>
          <button type="button" style={plainButton} onClick={() => setOpenId(null)}>‹ back</button>
          <span style={{ ...NUMERIC, flex: 1, fontSize: 10, color: 'var(--vk-fg-4)' }}>{new Date(open.timestamp).toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' })}</span>
          <button type="button" style={smallButton} onClick={() => void copyImage(open.dataUrl).catch(() => {})}>copy</button>
          <button type="button" style={smallButton} onClick={() => save(open)}>save</button>
          <button type="button" style={smallButton} title="Delete" onClick={() => { update((l) => l.filter((c) => c.id !== open.id)); setOpenId(null); }}>×</button>
        </div>
        <img src={open.dataUrl} alt={`Capture ${open.id}`} style={{ width: '100%', borderRadius: 6, objectFit: 'contain' }} />
      </WidgetBody>
    );
  }

  return (
    <WidgetBody size={size}>
      <SetAsideNote count={setAside} />
      <div style={{ display: 'flex', alignItems: 'center', gap: 6 }}>
        <span style={{ width: 6, height: 6, borderRadius: '50%', background: failure ? 'var(--vk-bad)' : 'var(--vk-accent-2)' }} />
        <span style={{ flex: 1, color: 'var(--vk-fg-1)' }}>Capture</span>
        <span data-count style={{ ...NUMERIC, fontSize: 10, color: 'var(--vk-fg-4)' }}>{captures.length}/{KEEP}</span>
        <button
          type="button"
          title="Capture screen"
          aria-label="Capture screen"
          disabled={busy}
          onClick={() => void capture()}
          style={{ width: 28, height: 28, borderRadius: '50%', border: '2px solid var(--vk-accent-2)', background: 'var(--vk-bg-2)', color: 'var(--vk-accent-2)', cursor: busy ? 'default' : 'pointer', padding: 0 }}
        >
          {busy ? '…' : '◉'}
        </button>
      </div>
      {captures.length === 0 ? (
        <Empty hint="tap the lens to capture screen">
          <span role={failure ? 'alert' : undefined} style={{ color: failure ? 'var(--vk-bad)' : undefined }}>{failure ?? 'no captures yet'}</span>
        </Empty>
      ) : (
        <>
          <div style={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', gap: 4 }}>
            {captures.map((c) => (
              <button key={c.id} type="button" data-capture={c.id} onClick={() => setOpenId(c.id)} style={{ padding: 0, border: '1px solid var(--vk-line)', borderRadius: 4, overflow: 'hidden', aspectRatio: '16 / 10', background: 'var(--vk-bg-1)', cursor: 'pointer' }}>
                <img src={c.dataUrl} alt={`Capture ${new Date(c.timestamp).toLocaleTimeString()}`} style={{ width: '100%', height: '100%', objectFit: 'cover', display: 'block' }} />
              </button>
            ))}
          </div>
          {failure && <Failure>{failure}</Failure>}
        </>
      )}
    </WidgetBody>
  );
}
