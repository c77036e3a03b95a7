// The one modal of the app: drawn in a layer of its own above the whole window (a portal to
// the page's body, so no transform or scroll of the screen that opened it can move it), with
// the rest of the page inert behind it. The focus starts inside and stays there; Escape, a
// click on the backdrop or the dialog's own buttons close it, and the focus goes back to the
// control that opened it.
import { useLayoutEffect, useRef, type KeyboardEvent as ReactKeyboardEvent, type ReactNode, type RefObject } from 'react';
import { createPortal } from 'react-dom';
import { isTopLayer, openLayer } from './modalLayers';
import './dialog.css';

export interface DialogProps {
  /** The dialog's name; also its heading unless `showTitle` is false. */
  title: string;
  children: ReactNode;
  onClose(): void;
  /** The row of buttons under the content. */
  buttons?: ReactNode;
  /** False when the content draws its own heading. */
  showTitle?: boolean;
  /** Classes of the panel and of the backdrop, for dialogs of another shape (a sheet, the palette). */
  className?: string;
  backdropClassName?: string;
  /** Where the focus starts; else the first control of the dialog. */
  initialFocus?: RefObject<HTMLElement | null>;
  /** Asked when the dialog closes: false leaves the focus where the dialog's action put it. */
  returnFocus?: () => boolean;
  /** Keys for the dialog's own use (arrows in a list); Escape and Tab are the dialog's. */
  onKeyDown?(e: ReactKeyboardEvent<HTMLDivElement>): void;
  testId?: string;
}

const FOCUSABLE = 'button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), a[href], [tabindex="0"]';

function stopsIn(panel: HTMLElement): HTMLElement[] {
  return [...panel.querySelectorAll<HTMLElement>(FOCUSABLE)];
}

export function Dialog(props: DialogProps) {
  const { title, children, buttons, showTitle = true, className, backdropClassName, onKeyDown, testId } = props;
  const layer = useRef<HTMLDivElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  // The latest props for the listeners, which are attached once.
  const latest = useRef(props);
  latest.current = props;

  useLayoutEffect(() => {
    const own = layer.current!;
    const box = panel.current!;
    const opener = document.activeElement instanceof HTMLElement && document.activeElement !== document.body ? document.activeElement : null;
    const closeLayer = openLayer(own);
    const first = latest.current.initialFocus?.current ?? stopsIn(box)[0] ?? box;
    first.focus({ preventScroll: true });

    // On the window and before anything else hears it: the screens behind keep their own
    // Escape and Tab handlers, and none of them may act while the dialog is open.
    const onKey = (e: KeyboardEvent) => {
      if (!isTopLayer(own)) return;
      if (e.key === 'Escape') {
        e.preventDefault();
        e.stopPropagation();
        latest.current.onClose();
        return;
      }
      if (e.key !== 'Tab') return;
      const stops = stopsIn(box);
      if (stops.length === 0) {
        e.preventDefault();
        box.focus({ preventScroll: true });
        return;
      }
      const at = stops.indexOf(document.activeElement as HTMLElement);
      // From outside the list (the panel itself, after a click on its text) Tab starts at an end.
      const next = e.shiftKey ? (at <= 0 ? stops.length - 1 : at - 1) : at === -1 || at === stops.length - 1 ? 0 : at + 1;
      e.preventDefault();
      e.stopPropagation();
      stops[next].focus();
    };
    window.addEventListener('keydown', onKey, true);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      closeLayer();
      const give = latest.current.returnFocus?.() ?? true;
      if (give && opener?.isConnected) opener.focus({ preventScroll: true });
    };
  }, []);

  return createPortal(
    <div ref={layer} className={backdropClassName ?? 'vk-dialog-backdrop'} data-testid={testId} onClick={() => latest.current.onClose()}>
      <div
        ref={panel}
        className={className ?? 'vk-dialog'}
        // Focusable, so a click on its text keeps the focus inside.
        tabIndex={-1}
        role="dialog"
        aria-modal="true"
        aria-label={title}
        onClick={(e) => e.stopPropagation()}
        onKeyDown={onKeyDown}
      >
        {showTitle && <h2 className="vk-dialog__title">{title}</h2>}
        {children}
        {buttons && <div className="vk-dialog__buttons">{buttons}</div>}
      </div>
    </div>,
    document.body,
  );
}
