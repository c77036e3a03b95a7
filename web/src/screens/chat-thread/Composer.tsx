import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';
import { Icon } from '../../components/Icon';
import { useChatStore } from '../../stores';
import { suggestionsFor } from './suggestions';

export const COMPOSER_MAX_HEIGHT = 150;
export const COUNT_FROM = 1_800;
export const COUNT_LIMIT = 2_000;

export interface ComposerProps {
  chatId: string;
  ai: boolean;
  displayName: string;
  /** Sends the text; a refusal (too large to send) comes back as the text to show, and the text stays. */
  onSend: (text: string) => string | void;
}

function useRecording(): [number | null, () => void] {
  const [seconds, setSeconds] = useState<number | null>(null);
  const on = seconds !== null;
  useEffect(() => {
    if (!on) return undefined;
    const timer = setInterval(() => setSeconds((s) => (s === null ? s : s + 1)), 1_000);
    return () => clearInterval(timer);
  }, [on]);
  return [seconds, () => setSeconds((s) => (s === null ? 0 : null))];
}

const elapsed = (s: number) => `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;

export function Composer({ chatId, ai, displayName, onSend }: ComposerProps) {
  const text = useChatStore((s) => s.drafts[chatId] ?? '');
  const [focused, setFocused] = useState(false);
  const [recording, toggleRecording] = useRecording();
  const field = useRef<HTMLTextAreaElement>(null);
  const canSend = text.trim() !== '';
  // Escape puts the suggestions away until the text changes.
  const [dismissedAt, setDismissedAt] = useState<string | null>(null);
  const [refusal, setRefusal] = useState<{ text: string; reason: string } | null>(null);
  const suggestions = ai && dismissedAt !== text ? suggestionsFor(text) : [];

  // The empty field's height, once measured: one empty line is as tall at any width, so a send
  // that empties the field sets it without laying out the page the send has just changed.
  const emptyHeight = useRef<number | null>(null);
  useLayoutEffect(() => {
    const el = field.current;
    if (!el) return;
    if (text === '' && emptyHeight.current !== null) {
      el.style.height = `${emptyHeight.current}px`;
      el.style.overflowY = 'hidden';
      return;
    }
    el.style.height = 'auto';
    // Read once: a second read after the height is set would lay the page out again.
    const content = el.scrollHeight;
    // A field not laid out (hidden) measures 0: nothing to keep.
    if (text === '' && content > 0) emptyHeight.current = content;
    el.style.height = `${Math.min(content, COMPOSER_MAX_HEIGHT)}px`;
    el.style.overflowY = content > COMPOSER_MAX_HEIGHT ? 'auto' : 'hidden';
  }, [text]);

  const setText = (value: string) => useChatStore.getState().setDraft(chatId, value);
  const send = () => {
    if (!canSend) return;
    const reason = onSend(text);
    setRefusal(reason ? { text, reason } : null);
  };
  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (e.key === 'Escape' && suggestions.length > 0) {
      e.preventDefault();
      e.stopPropagation();
      setDismissedAt(text);
      return;
    }
    if (e.key !== 'Enter' || e.shiftKey) return;
    // An Enter that ends an input-method composition picks the candidate; it does not send.
    if (e.nativeEvent.isComposing || e.keyCode === 229) return;
    e.preventDefault();
    send();
  };
  const choose = (apply: string) => {
    setText(apply);
    field.current?.focus();
  };
  const length = text.length;

  return (
    <div className="vesk-composer-wrap">
      {suggestions.length > 0 && (
        <div className="vesk-suggestions" role="listbox" aria-label="Suggestions">
          {suggestions.map((s) => (
            <button key={s.label} type="button" role="option" aria-selected={false} tabIndex={-1} onMouseDown={(e) => e.preventDefault()} onClick={() => choose(s.apply)}>
              {s.label}
            </button>
          ))}
        </div>
      )}
      <div className="vesk-composer" data-focused={focused ? 'true' : undefined}>
        <button type="button" className="vesk-icon-btn" aria-label="Attach">
          <Icon name="plus" size={18} />
        </button>
        <textarea
          ref={field}
          rows={1}
          className="vesk-composer__field"
          name="vesk-composer"
          aria-label="Message"
          placeholder={ai ? `Ask ${displayName}…` : 'Message…'}
          value={text}
          onChange={(e) => setText(e.target.value)}
          onKeyDown={onKeyDown}
          onFocus={() => setFocused(true)}
          onBlur={() => setFocused(false)}
        />
        {recording !== null && (
          <span className="vesk-recording">
            <span className="vesk-recording__dot" />
            Recording… {elapsed(recording)}
          </span>
        )}
        <button type="button" className="vesk-icon-btn" aria-label={recording !== null ? 'Stop recording' : 'Voice message'} onClick={toggleRecording}>
          <Icon name="mic" size={18} color={recording !== null ? 'var(--vk-bad)' : undefined} />
        </button>
        <button type="button" className="vesk-send-btn" aria-label="Send" disabled={!canSend} onClick={send}>
          <Icon name="send" size={16} className="vesk-send-btn__icon vesk-send-btn__icon--off" />
          <Icon name="send" size={16} className="vesk-send-btn__icon vesk-send-btn__icon--on" />
        </button>
      </div>
      <div className="vesk-composer__hints">
        {refusal && refusal.text === text ? (
          <span role="alert" className="vesk-composer__error" style={{ color: 'var(--vk-bad)' }}>
            {refusal.reason}
          </span>
        ) : (
          <span>{focused && text !== '' ? 'Shift+Enter for new line' : focused && ai ? 'Type / for commands' : ''}</span>
        )}
        {length >= COUNT_FROM && (
          <span style={{ color: length >= COUNT_LIMIT ? 'var(--vk-bad)' : 'var(--vk-warn)' }}>
            {length} / {COUNT_LIMIT}
          </span>
        )}
      </div>
    </div>
  );
}
