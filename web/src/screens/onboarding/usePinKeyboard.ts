// The keyboard road to the PIN keypad: digits, Backspace and Enter do what the keys on screen do.
import { useLayoutEffect, useRef } from 'react';

export interface PinKeyboardHandlers {
  onDigit(digit: string): void;
  onBack(): void;
  /** Enter: ends the entry. */
  onEnter?(): void;
}

/** A key pressed in a dialog open above the entry (the entry itself is never in one) is the dialog's. */
function inDialog(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest('[aria-modal="true"]') !== null;
}

function typingIntoField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName);
}

/** Enter on a focused button or link presses it (a keypad key, Cancel) instead of ending the entry. */
function pressesControl(target: EventTarget | null): boolean {
  return target instanceof HTMLElement && target.closest('button, a[href], [role="button"]') !== null;
}

/** Listens on the window while `enabled`, so a click elsewhere on the screen does not cut the keyboard off. */
export function usePinKeyboard(handlers: PinKeyboardHandlers, enabled: boolean): void {
  const latest = useRef(handlers);
  latest.current = handlers;
  // Attached while the keypad is committed, not after the paint: digits typed the moment a step
  // appears must not fall between the two.
  useLayoutEffect(() => {
    if (!enabled) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented || e.altKey || e.ctrlKey || e.metaKey || e.isComposing || typingIntoField(e.target) || inDialog(e.target)) return;
      if (/^[0-9]$/.test(e.key)) latest.current.onDigit(e.key);
      else if (e.key === 'Backspace') latest.current.onBack();
      else if (e.key === 'Enter' && latest.current.onEnter && !pressesControl(e.target)) latest.current.onEnter();
      else return;
      e.preventDefault();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [enabled]);
}
