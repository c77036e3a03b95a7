import { useState } from 'react';
import { copyText, field, Icon, NUMERIC, smallButton, WidgetBody, type WidgetProps } from '../kit';
import { TRANSFORMS, applyTransform } from '../logic/transforms';

export default function ClipboardFormatter({ size }: WidgetProps) {
  const [input, setInput] = useState('');
  const [output, setOutput] = useState('');
  const [note, setNote] = useState<string | null>(null);

  const readClipboard = async () => {
    setNote(null);
    try {
      const text = await navigator.clipboard.readText();
      setInput(text);
      setOutput('');
    } catch {
      setNote('Clipboard access denied');
    }
  };

  return (
    <WidgetBody size={size}>
      <div style={{ display: 'flex', gap: 4 }}>
        <textarea aria-label="Input" placeholder="paste or click clipboard" rows={3} value={input} onChange={(e) => setInput(e.target.value)} style={{ ...field, ...NUMERIC, resize: 'none', flex: 1 }} />
        <button type="button" title="Read from clipboard" aria-label="Read from clipboard" style={{ ...smallButton, display: 'flex', alignItems: 'center' }} onClick={() => void readClipboard()}><Icon name="clipboard" size={14} /></button>
      </div>
      <div style={{ display: 'flex', flexWrap: 'wrap', gap: 3 }}>
        {TRANSFORMS.map((t) => (
          <button key={t.id} type="button" data-transform={t.id} disabled={input === ''} onClick={() => { setNote(null); setOutput(applyTransform(t.id, input)); }} style={{ ...smallButton, opacity: input === '' ? 0.5 : 1 }}>
            {t.label}
          </button>
        ))}
      </div>
      <pre data-output className="cyber-scroll" style={{ ...field, ...NUMERIC, margin: 0, minHeight: 40, maxHeight: 120, overflow: 'auto', whiteSpace: 'pre-wrap', overflowWrap: 'anywhere', color: output ? (output.startsWith('Error: ') ? 'var(--vk-bad)' : 'var(--vk-fg-1)') : 'var(--vk-fg-4)' }}>
        {output || 'output appears here'}
      </pre>
      <div style={{ display: 'flex', alignItems: 'center', gap: 6 }}>
        <button type="button" disabled={!output} style={{ ...smallButton, opacity: output ? 1 : 0.5 }} onClick={() => copyText(output).then(() => setNote(null), () => setNote('Copy failed'))}>
          Copy Result
        </button>
        {note && <span role="status" style={{ fontSize: 10, color: 'var(--vk-warn)' }}>{note}</span>}
      </div>
    </WidgetBody>
  );
}
