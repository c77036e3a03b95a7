import { useState } from 'react';
import { Header, Icon, isRecord, NUMERIC, plainButton, readItems, SetAsideNote, smallButton, useStoredJson, useStripForm, WidgetBody, type IconName, type WidgetProps } from '../kit';

export interface DroppedFile {
  id: string;
  name: string;
  size: number;
  type: string;
  timestamp: number;
}
const KEEP = 50;

// The app's own drawings, not emoji: a desktop without a colour-emoji font draws those as boxes.
const ICONS: [string[], IconName][] = [
  [['jpg', 'jpeg', 'png', 'gif', 'webp', 'svg'], 'image'],
  [['mp4', 'mov', 'avi', 'mkv', 'webm'], 'video'],
  [['mp3', 'wav', 'ogg', 'flac'], 'media'],
  [['pdf', 'doc', 'docx'], 'file'],
  [['xls', 'xlsx', 'csv'], 'chart'],
  [['zip', 'tar', 'gz', '7z', 'rar'], 'cube'],
  [['js', 'ts', 'py', 'rs', 'go', 'tsx', 'jsx'], 'dev'],
];

export function fileIcon(name: string): IconName {
  const ext = name.split('.').pop()!.toLowerCase();
  return ICONS.find(([exts]) => exts.includes(ext))?.[1] ?? 'attach';
}

export function fileSize(bytes: number): string {
  if (bytes > 1e9) return `${(bytes / 1e9).toFixed(1)} GB`;
  if (bytes > 1e6) return `${(bytes / 1e6).toFixed(1)} MB`;
  if (bytes > 1e3) return `${(bytes / 1e3).toFixed(0)} KB`;
  return `${bytes} B`;
}

const isDropped = (v: unknown): v is DroppedFile =>
  isRecord(v) && typeof v.id === 'string' && typeof v.name === 'string' && typeof v.size === 'number' && typeof v.type === 'string' && typeof v.timestamp === 'number';
const isDroppedList = readItems(isDropped);

export default function FileDrop({ id, size }: WidgetProps) {
  const [files, setFiles, , setAside] = useStoredJson<DroppedFile[]>(`vesk-widget-filedrop-${id}`, () => [], isDroppedList);
  const [over, setOver] = useState(false);
  // The strip's 60 px tile, which carries the name already: the drop area and the newest file.
  const strip = useStripForm();

  return (
    <WidgetBody size={size}>
      {!strip && <Header title="Files">{files.length > 0 && <button type="button" style={smallButton} onClick={() => setFiles([])}>clear all</button>}</Header>}
      <SetAsideNote count={setAside} />
      <div
        data-dropzone
        onDragOver={(e) => {
          e.preventDefault();
          setOver(true);
        }}
        onDragLeave={() => setOver(false)}
        onDrop={(e) => {
          e.preventDefault();
          setOver(false);
          const now = Date.now();
          const added = [...e.dataTransfer.files].map((f) => ({
            id: `file-${now}-${Math.random().toString(36).slice(2, 8).padEnd(6, '0')}`,
            name: f.name,
            size: f.size,
            type: f.type || 'application/octet-stream',
            timestamp: now,
          }));
          if (added.length > 0) setFiles((l) => [...added, ...l].slice(0, KEEP));
        }}
        style={{ border: `1px dashed ${over ? 'var(--vk-accent)' : 'var(--vk-line-2)'}`, background: over ? 'var(--vk-accent-soft)' : 'transparent', borderRadius: 8, padding: strip ? 6 : 10, textAlign: 'center', color: over ? 'var(--vk-accent)' : 'var(--vk-fg-4)', fontSize: 11 }}
      >
        {over ? (
          'release to drop'
        ) : (
          <span style={{ display: 'inline-flex', alignItems: 'center', gap: 6 }}>
            <Icon name="inbox" size={14} />
            drop files here
          </span>
        )}
      </div>
      <div className="cyber-scroll" style={{ overflowY: 'auto', display: 'flex', flexDirection: 'column', gap: 2 }}>
        {(strip ? files.slice(0, 1) : files).map((f) => (
          <div key={f.id} data-file={f.name} style={{ display: 'flex', alignItems: 'center', gap: 6 }}>
            <span data-icon={fileIcon(f.name)} style={{ display: 'flex', color: 'var(--vk-fg-3)' }}>
              <Icon name={fileIcon(f.name)} size={14} />
            </span>
            <span style={{ flex: 1, minWidth: 0, color: 'var(--vk-fg-1)', overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>{f.name}</span>
            <span style={{ ...NUMERIC, fontSize: 10, color: 'var(--vk-fg-4)' }}>{fileSize(f.size)}</span>
            {!strip && <button type="button" title="Remove" style={plainButton} onClick={() => setFiles((l) => l.filter((x) => x.id !== f.id))}>×</button>}
          </div>
        ))}
      </div>
    </WidgetBody>
  );
}
