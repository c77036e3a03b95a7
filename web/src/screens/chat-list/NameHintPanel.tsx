import { Icon } from '../../components/Icon';
import type { NameHint } from '../../names';

export const TONE_COLOURS = { good: 'var(--vk-good)', warn: 'var(--vk-warn)', muted: 'var(--vk-fg-3)' } as const;

/** The name hint of a search field, with the way into a new chat for a valid name. */
export function NameHintPanel({ hint, canOpen, onOpen }: { hint: NameHint; canOpen: boolean; onOpen: () => void }) {
  return (
    <div className="vesk-name-hint" data-tone={hint.tone} role="status">
      <Icon name="wallet" size={14} color={TONE_COLOURS[hint.tone]} />
      <span className="vesk-name-hint__text" style={{ color: TONE_COLOURS[hint.tone] }}>
        {hint.message}
      </span>
      <button type="button" className="vesk-chip-btn" disabled={!canOpen} onClick={onOpen}>
        Open New Chat
      </button>
    </div>
  );
}
