import { useState } from 'react';
import { copyText, field, Icon, NUMERIC, selectField, smallButton, useStripForm, WidgetBody, type WidgetProps } from '../kit';
import { TRANSFORMS, applyTransform } from '../logic/transforms';

export default function ClipboardFormatter({ size }: WidgetProps) {
  const [input, setInput] = useState('');
  const [output, setOutput] = useState('');
  const [note, setNote] = useState<string | null>(null);
  const [picked, setPicked] = useState(TRANSFORMS[0].id);
  const strip = useStripForm();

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

  const copyResult = (text: string) => copyText(text).then(() => setNote(null), () => setNote('Copy failed'));
  const readButton = (
    <button type="button" title="Read from clipboard" aria-label="Read from clipboard" style={{ ...smallButton, display: 'flex', alignItems: 'center', ...(strip ? { minWidth: 24, minHeight: 24, justifyContent: 'center' } : {}) }} onClick={() => void readClipboard()}><Icon name="clipboard" size={14} /></button>
  );

  // The strip's 60 px tile: read the clipboard, pick a format, and copy the text in it; the
  // result (or what went wrong) on the line below.
  if (strip) {
    const convertAndCopy = () => {
      const result = applyTransform(picked, input);
      setOutput(result);
      if (result.startsWith('Error: ')) setNote(null);
      else void copyResult(result);
    };
    return (
      <WidgetBody size={size} style={{ gap: 4 }}>
        <div style={{ display: 'flex', alignItems: 'center', gap: 4 }}>
          {readButton}
          <select aria-label="Format" className="vk-select" value={picked} onChange={(e) => setPicked(e.target.value as typeof picked)} style={{ ...selectField, flex: 1, minWidth: 0, minHeight: 24 }}>
            {TRANSFORMS.map((t) => (
              <option key={t.id} value={t.id}>{t.label}</option>
            ))}
          </select>
          <button type="button" disabled={input === ''} style={{ ...smallButton, minHeight: 24, flexShrink: 0, opacity: input === '' ? 0.5 : 1 }} onClick={convertAndCopy}>
            Copy
          </button>
        </div>
        <span data-output role={note ? 'status' : undefined} style={{ ...NUMERIC, fontSize: 10, overflow: 'hidden', whiteSpace: 'nowrap', textOverflow: 'ellipsis', color: note || output.startsWith('Error: ') ? 'var(--vk-warn)' : output ? 'var(--vk-fg-1)' : 'var(--vk-fg-4)' }}>
          {note ?? (output || (input === '' ? 'read the clipboard first' : input))}
        </span>
      </WidgetBody>
    );
  }

  return (
    <WidgetBody size={size}>
      <div style={{ display: 'flex', gap: 4 }}>
        <textarea aria-label="Input" placeholder="paste or click clipboard" rows={3} value={input} onChange={(e) => setInput(e.target.value)} style={{ ...field, ...NUMERIC, resize: 'none', flex: 1 }} />
        {readButton}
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
        <button type="button" disabled={!output} style={{ ...smallButton, opacity: output ? 1 : 0.5 }} onClick={() => void copyResult(output)}>
          Copy Result
        </button>
        {note && <span role="status" style={{ fontSize: 10, color: 'var(--vk-warn)' }}>{note}</span>}
      </div>
    </WidgetBody>
  );
}
