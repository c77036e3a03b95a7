// PIN digits as boxes; an invisible input holds the focus and takes the keys.
import { useEffect, useRef, type KeyboardEvent } from 'react';

export const PIN_MIN_DIGITS = 4;
export const PIN_MAX_DIGITS = 8;

export interface PinBoxesProps {
  label: string;
  digits: string;
  onChange(digits: string): void;
  disabled?: boolean;
}

export function PinBoxes({ label, digits, onChange, disabled = false }: PinBoxesProps) {
  const input = useRef<HTMLInputElement>(null);
  useEffect(() => input.current?.focus(), [label]);
  const boxes = Math.min(Math.max(PIN_MIN_DIGITS, digits.length + 1), PIN_MAX_DIGITS);

  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Tab') return;
    e.preventDefault();
    if (disabled) return;
    if (e.key === 'Backspace') onChange(digits.slice(0, -1));
    else if (/^[0-9]$/.test(e.key) && digits.length < PIN_MAX_DIGITS) onChange(digits + e.key);
  };

  return (
    <div style={{ position: 'relative', display: 'flex', gap: 8 }} onClick={() => input.current?.focus()} data-testid="pin-boxes" data-filled={digits.length}>
      {Array.from({ length: boxes }, (_, i) => (
        <span
          key={i}
          style={{
            width: 40,
            height: 48,
            borderRadius: 'var(--vk-r-1)',
            border: `1px solid ${i === digits.length ? 'var(--vk-accent)' : 'var(--vk-line-2)'}`,
            background: 'var(--vk-bg-1)',
            display: 'flex',
            alignItems: 'center',
            justifyContent: 'center',
          }}
        >
          {i < digits.length && <span style={{ width: 12, height: 12, borderRadius: '50%', background: 'var(--vk-accent)' }} />}
        </span>
      ))}
      <input
        ref={input}
        aria-label={label}
        inputMode="numeric"
        autoComplete="off"
        value=""
        onChange={() => {}}
        onKeyDown={onKeyDown}
        style={{ position: 'absolute', inset: 0, opacity: 0, width: '100%', height: '100%', cursor: 'pointer' }}
      />
    </div>
  );
}
