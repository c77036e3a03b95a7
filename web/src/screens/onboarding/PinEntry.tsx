// The one PIN entry of registration, login and the PIN change: dots, keypad and keyboard.
// An entry ends only when the user ends it (Enter or the done key) with 4 to 8 digits, never
// after a pause, so a PIN of any settable length is entered whole at any pace.
import { useId, useRef, type ReactNode } from 'react';
import { PinDots, PinKeypad } from './PinKeypad';
import { usePinKeyboard } from './usePinKeyboard';

export const PIN_MIN_LENGTH = 4;
export const PIN_MAX_LENGTH = 8;

/** Whether `entry` may be ended as a PIN. */
export const pinCanEnd = (entry: string) => entry.length >= PIN_MIN_LENGTH && entry.length <= PIN_MAX_LENGTH;

/** One dot per digit and one for the next, 4 at least and 8 at most. */
export const pinDotCount = (entered: number) => Math.min(Math.max(PIN_MIN_LENGTH, entered + 1), PIN_MAX_LENGTH);

export interface PinEntryProps {
  entry: string;
  /** The digits changed (a digit added or the last one removed). */
  onChange(entry: string): void;
  /** The user ended an entry of 4 to 8 digits. */
  onEnd(entry: string): void;
  /** Keys do nothing (a check or a step change is running); the keypad looks as usual. */
  paused?: boolean;
  /** Keys do nothing and the keypad is shown faded (a lock-out). */
  disabled?: boolean;
  bad?: boolean;
  motion?: 'shake' | 'nudge' | null;
  /** Shown between the dots and the keypad: the error or lock-out line. */
  children?: ReactNode;
}

export function PinEntry({ entry, onChange, onEnd, paused = false, disabled = false, bad = false, motion = null, children }: PinEntryProps) {
  const idle = paused || disabled;
  // Keys that arrive together (before the next render) each see the one before: the entry as
  // last changed here, and no key after the one that ended it.
  const live = useRef({ entry, idle });
  live.current = { entry, idle };
  const change = (next: string) => {
    live.current = { ...live.current, entry: next };
    onChange(next);
  };
  const onDigit = (digit: string) => {
    const now = live.current;
    if (!now.idle && now.entry.length < PIN_MAX_LENGTH) change(now.entry + digit);
  };
  const onBack = () => {
    const now = live.current;
    if (!now.idle && now.entry.length > 0) change(now.entry.slice(0, -1));
  };
  const end = () => {
    const now = live.current;
    if (now.idle || !pinCanEnd(now.entry)) return;
    live.current = { ...now, idle: true };
    onEnd(now.entry);
  };
  usePinKeyboard({ onDigit, onBack, onEnter: end }, !idle);
  const hintId = useId();
  return (
    <>
      <PinDots count={pinDotCount(entry.length)} filled={entry.length} bad={bad} motion={motion} />
      {children}
      <p id={hintId} className="vk-note vk-pin-hint">
        {pinCanEnd(entry) ? 'Press Enter or ✓ when done' : '4 to 8 digits'}
      </p>
      <PinKeypad onDigit={onDigit} onBack={onBack} onDone={end} canEnd={pinCanEnd(entry)} disabled={disabled} dimmed={disabled} hintId={hintId} />
    </>
  );
}
