import { useEffect, useState } from 'react';
import { copyText, Empty, field, Header, isRecord, plainButton, readItems, RoundButton, selectField, SetAsideNote, smallButton, useStoredJson, useStripForm, WidgetBody, type PartReader, type WidgetProps } from '../kit';

export const PROMPT_CATEGORIES = ['Writing', 'Code', 'Research', 'Creative', 'Custom'] as const;
export type PromptCategory = (typeof PROMPT_CATEGORIES)[number];
export interface Prompt {
  id: string;
  title: string;
  category: PromptCategory;
  text: string;
}

export const DEFAULT_PROMPTS: Prompt[] = [
  { id: 'p-code-review', title: 'Code Review', category: 'Code', text: 'Review this code for bugs, performance issues, security vulnerabilities, and style. Be specific and actionable. Suggest concrete improvements with examples.' },
  { id: 'p-explain', title: 'Explain Like I am 5', category: 'Research', text: 'Explain the following concept in simple terms a 10-year-old could understand. Use analogies from everyday life. Avoid jargon.' },
  { id: 'p-summarize', title: 'TL;DR Summarizer', category: 'Writing', text: 'Summarize this text in exactly 3 bullet points. Then give me the single most important takeaway in one sentence.' },
  { id: 'p-tone', title: 'Professional Tone', category: 'Writing', text: 'Rewrite the following to be more professional and concise while keeping the original meaning. Remove filler words.' },
  { id: 'p-brainstorm', title: 'Brainstorm Ideas', category: 'Creative', text: 'Generate 10 creative, unconventional ideas for the following problem. Include a mix of practical and wild ideas. Number them.' },
  { id: 'p-debug', title: 'Debug Helper', category: 'Code', text: 'I am getting this error. Walk me through debugging it: identify the likely root cause, suggest 3 ways to diagnose, and propose a fix.' },
];

const COLOURS: Record<PromptCategory, string> = {
  Writing: 'var(--vk-warn)',
  Code: 'var(--vk-accent-2)',
  Research: 'var(--vk-accent-2)',
  Creative: 'var(--vk-bad)',
  Custom: 'var(--vk-fg-3)',
};

const isPrompt = (v: unknown): v is Prompt =>
  isRecord(v) && typeof v.id === 'string' && typeof v.title === 'string' && typeof v.text === 'string' && PROMPT_CATEGORIES.includes(v.category as PromptCategory);
const readPrompts = readItems(isPrompt);
// A list without a readable prompt reads as the defaults, so a library the user emptied is full
// again at its next mount.
const readPromptList: PartReader<Prompt[]> = (v) => {
  const read = readPrompts(v);
  return read && { value: read.value.length > 0 ? read.value : DEFAULT_PROMPTS, unread: read.unread };
};

export default function PromptLibrary({ id, size }: WidgetProps) {
  const [prompts, setPrompts, , setAside] = useStoredJson<Prompt[]>(`vesk-widget-${id}`, () => DEFAULT_PROMPTS, readPromptList);
  const [query, setQuery] = useState('');
  const [copied, setCopied] = useState<string | null>(null);
  const [panel, setPanel] = useState(false);
  const [title, setTitle] = useState('');
  const [category, setCategory] = useState<PromptCategory>('Custom');
  const [text, setText] = useState('');
  const strip = useStripForm();

  useEffect(() => {
    if (copied === null) return;
    const t = setTimeout(() => setCopied(null), 1500);
    return () => clearTimeout(t);
  }, [copied]);

  const save = () => {
    if (!title.trim() || !text.trim()) return;
    setPrompts((l) => [{ id: `p-${Date.now()}`, title: title.trim(), category, text: text.trim() }, ...l]);
    setTitle('');
    setText('');
    setCategory('Custom');
    setPanel(false);
  };

  if (panel) {
    return (
      <WidgetBody size={size}>
        <Header title="New Prompt" />
        <input aria-label="Title" placeholder="Title" value={title} onChange={(e) => setTitle(e.target.value)} style={field} autoFocus />
        <select aria-label="Category" value={category} onChange={(e) => setCategory(e.target.value as PromptCategory)} className="vk-select" style={selectField}>
          {PROMPT_CATEGORIES.map((c) => <option key={c} value={c}>{c}</option>)}
        </select>
        <textarea aria-label="Prompt text" placeholder="Prompt text..." rows={4} value={text} onChange={(e) => setText(e.target.value)} style={{ ...field, resize: 'none' }} />
        <div style={{ display: 'flex', gap: 4, justifyContent: 'flex-end' }}>
          <button type="button" style={smallButton} onClick={() => setPanel(false)}>Cancel</button>
          <button type="button" style={{ ...smallButton, color: 'var(--vk-accent)' }} onClick={save}>Save</button>
        </div>
      </WidgetBody>
    );
  }

  if (strip) {
    // The strip's 60 px tile: the first two prompts as copy buttons; adding and searching are in the hub.
    return (
      <WidgetBody size={size}>
        <SetAsideNote count={setAside} />
        <span style={{ fontSize: 10, letterSpacing: '0.08em', color: 'var(--vk-fg-3)' }}>PROMPTS · {prompts.length}</span>
        {prompts.length === 0 ? (
          <Empty>no prompts yet</Empty>
        ) : (
          <div style={{ display: 'flex', gap: 4 }}>
            {prompts.slice(0, 2).map((p) => (
              <button
                key={p.id}
                type="button"
                data-prompt={p.id}
                aria-label={`Copy ${p.title}`}
                title={p.text}
                onClick={() => copyText(p.text).then(() => setCopied(p.id), () => {})}
                style={{ flex: '1 1 0', minWidth: 0, minHeight: 24, padding: '0 6px', borderRadius: 6, border: '1px solid var(--vk-line)', background: 'var(--vk-bg-1)', color: copied === p.id ? 'var(--vk-accent)' : 'var(--vk-fg-1)', fontSize: 11, cursor: 'pointer', whiteSpace: 'nowrap', overflow: 'hidden', textOverflow: 'ellipsis', boxShadow: `inset 3px 0 0 ${COLOURS[p.category]}` }}
              >
                {copied === p.id ? 'copied' : p.title}
              </button>
            ))}
          </div>
        )}
      </WidgetBody>
    );
  }

  const q = query.trim().toLowerCase();
  const searching = prompts.length >= 4;
  const shown = searching && q ? prompts.filter((p) => [p.title, p.category, p.text].some((s) => s.toLowerCase().includes(q))) : prompts;
  return (
    <WidgetBody size={size}>
      <Header title="Prompts"><RoundButton label="+" title="New prompt" onClick={() => setPanel(true)} /></Header>
      <SetAsideNote count={setAside} />
      {searching && <input aria-label="Search prompts" placeholder="search prompts" value={query} onChange={(e) => setQuery(e.target.value)} style={field} />}
      {prompts.length === 0 ? (
        <Empty>no prompts yet</Empty>
      ) : shown.length === 0 ? (
        <Empty>no matches</Empty>
      ) : (
        <div className="cyber-scroll" style={{ overflowY: 'auto', display: 'flex', flexDirection: 'column', gap: 4 }}>
          {shown.map((p) => (
            <div
              key={p.id}
              data-prompt={p.id}
              role="button"
              tabIndex={0}
              onClick={() => copyText(p.text).then(() => setCopied(p.id), () => {})}
              onKeyDown={(e) => e.key === 'Enter' && copyText(p.text).then(() => setCopied(p.id), () => {})}
              style={{ background: 'var(--vk-bg-1)', borderRadius: 6, padding: '4px 6px', cursor: 'pointer' }}
            >
              <div style={{ display: 'flex', alignItems: 'center', gap: 6 }}>
                <span style={{ width: 6, height: 6, borderRadius: '50%', background: COLOURS[p.category] }} />
                <span style={{ fontSize: 9, textTransform: 'uppercase', color: copied === p.id ? 'var(--vk-accent)' : COLOURS[p.category] }}>{copied === p.id ? 'copied' : p.category}</span>
                <span style={{ flex: 1, color: 'var(--vk-fg-1)', overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>{p.title}</span>
                <button type="button" title="Delete" style={plainButton} onClick={(e) => { e.stopPropagation(); setPrompts((l) => l.filter((x) => x.id !== p.id)); }}>×</button>
              </div>
              {size !== 'small' && (
                <div style={{ fontSize: 11, color: 'var(--vk-fg-3)', display: '-webkit-box', WebkitLineClamp: 2, WebkitBoxOrient: 'vertical', overflow: 'hidden' }}>{p.text}</div>
              )}
            </div>
          ))}
        </div>
      )}
    </WidgetBody>
  );
}
