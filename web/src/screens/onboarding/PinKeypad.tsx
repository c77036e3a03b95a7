// The on-screen PIN keypad: 1 to 9, the key that ends the entry, 0 and a back key.
import { useEffect, useRef } from 'react';
import { Icon } from '../../components/Icon';

export interface PinKeypadProps {
  onDigit(digit: string): void;
  onBack(): void;
  onDone(): void;
  /** Whether the entry is long enough to end: the done key is off until then. */
  canEnd: boolean;
  disabled?: boolean;
  dimmed?: boolean;
  /** The id of the line that says when the entry can be ended. */
  hintId?: string;
}

/** What the done key says it does, to a screen reader. */
export const DONE_KEY_LABEL = 'Done: submit PIN';

const DIGIT_ROWS = ['1', '2', '3', '4', '5', '6', '7', '8', '9'] as const;

export function PinKeypad({ onDigit, onBack, onDone, canEnd, disabled = false, dimmed = false, hintId }: PinKeypadProps) {
  // Each entry mounts its own keypad: focus lands on it, so keyboard and screen-reader users
  // stay where the entry happens.
  const group = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!group.current?.contains(document.activeElement)) group.current?.focus({ preventScroll: true });
  }, []);
  const digit = (key: string) => (
    <button key={key} type="button" className="vk-keypad__key" disabled={disabled} onClick={() => onDigit(key)}>
      {key}
    </button>
  );
  return (
    <div ref={group} tabIndex={-1} className={`vk-keypad${dimmed ? ' vk-keypad--dimmed' : ''}`} role="group" aria-label="PIN keypad">
      {DIGIT_ROWS.map(digit)}
      <button
        type="button"
        className="vk-keypad__key vk-keypad__key--done"
        aria-label={DONE_KEY_LABEL}
        aria-describedby={hintId}
        title="Done (Enter)"
        disabled={disabled || !canEnd}
        onClick={onDone}
      >
        <Icon name="check" size={20} />
      </button>
      {digit('0')}
      <button type="button" className="vk-keypad__key" aria-label="Delete last digit" disabled={disabled} onClick={onBack}>
        <Icon name="back" size={20} />
      </button>
    </div>
  );
}

export interface PinDotsProps {
  count: number;
  filled: number;
  bad?: boolean;
  /** "shake" (registration) or "nudge" (login). */
  motion?: 'shake' | 'nudge' | null;
}

export function PinDots({ count, filled, bad = false, motion = null }: PinDotsProps) {
  const cls = ['vk-pin-dots', bad ? 'vk-pin-dots--bad' : '', motion ? `vk-pin-dots--${motion}` : ''].join(' ');
  return (
    <>
      <div className={cls} data-testid="pin-dots" data-filled={filled} aria-hidden="true">
        {Array.from({ length: count }, (_, i) => (
          <span key={i} className={`vk-pin-dot${i < filled ? ' is-filled' : ''}`} />
        ))}
      </div>
      <span className="vk-sr-only" role="status" aria-live="polite">
        {`${filled} digits entered`}
      </span>
    </>
  );
}
