// A modal over the dimmed, blurred window. Escape or a click outside it cancels; focus starts
// on the first button and stays inside while it is open.
import { useEffect, useRef, type KeyboardEvent, type ReactNode } from 'react';

export interface DialogProps {
  title: string;
  children: ReactNode;
  onCancel(): void;
  buttons: ReactNode;
}

export function Dialog({ title, children, onCancel, buttons }: DialogProps) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const previous = document.activeElement as HTMLElement | null;
    box.current?.querySelector<HTMLElement>('button')?.focus();
    return () => previous?.focus?.();
  }, []);
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      onCancel();
      return;
    }
    if (e.key !== 'Tab' || !box.current) return;
    const items = [...box.current.querySelectorAll<HTMLElement>('button, input, select, textarea')];
    if (items.length === 0) return;
    const first = items[0];
    const last = items[items.length - 1];
    if (e.shiftKey && document.activeElement === first) {
      e.preventDefault();
      last.focus();
    } else if (!e.shiftKey && document.activeElement === last) {
      e.preventDefault();
      first.focus();
    }
  };
  return (
    <div className="vk-dialog-backdrop" onClick={onCancel}>
      <div
        ref={box}
        className="vk-dialog"
        // Focusable, so a click on its text keeps the focus (and Escape) inside.
        tabIndex={-1}
        role="dialog"
        aria-modal="true"
        aria-label={title}
        onClick={(e) => e.stopPropagation()}
        onKeyDown={onKeyDown}
      >
        <h2>{title}</h2>
        {children}
        <div className="vk-dialog__buttons">{buttons}</div>
      </div>
    </div>
  );
}
