// The on-screen PIN keypad: 1 to 9, an empty place, 0 and a back key.
import { useEffect, useRef } from 'react';
import { Icon } from '../../components/Icon';

export const PIN_MAX_LENGTH = 8;
const KEYS = ['1', '2', '3', '4', '5', '6', '7', '8', '9', '', '0', 'back'] as const;

export interface PinKeypadProps {
  onDigit(digit: string): void;
  onBack(): void;
  disabled?: boolean;
  dimmed?: boolean;
}

export function PinKeypad({ onDigit, onBack, disabled = false, dimmed = false }: PinKeypadProps) {
  // Each step mounts its own keypad: focus lands on it, so keyboard and screen-reader users
  // stay where the entry happens.
  const group = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!group.current?.contains(document.activeElement)) group.current?.focus({ preventScroll: true });
  }, []);
  return (
    <div ref={group} tabIndex={-1} className={`vk-keypad${dimmed ? ' vk-keypad--dimmed' : ''}`} role="group" aria-label="PIN keypad">
      {KEYS.map((key, i) => {
        if (key === '') return <span key={i} className="vk-keypad__gap" />;
        if (key === 'back') {
          return (
            <button key={i} type="button" className="vk-keypad__key" aria-label="Delete last digit" disabled={disabled} onClick={onBack}>
              <Icon name="back" size={20} />
            </button>
          );
        }
        return (
          <button key={i} type="button" className="vk-keypad__key" disabled={disabled} onClick={() => onDigit(key)}>
            {key}
          </button>
        );
      })}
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
