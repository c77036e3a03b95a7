import { useEffect, useRef, useState } from 'react';
import { NUMERIC, WidgetBody, useStripForm, type WidgetProps } from '../kit';
import { initialCalc, keyOf, press, type CalcKey } from '../logic/calculator';

const PAD: CalcKey[][] = [
  ['AC', '±', '%', '÷'],
  ['7', '8', '9', '×'],
  ['4', '5', '6', '−'],
  ['1', '2', '3', '+'],
  ['0', '.', '⌫', '='],
];
// The strip's 200 × 60 tile: the display (a click clears it) over two rows of eight keys, set
// 24 px apart; the keyboard has the rest (Backspace, Escape, %).
const STRIP_PAD: CalcKey[] = ['1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '.', '+', '−', '×', '÷', '='];
const OPERATORS = new Set<CalcKey>(['÷', '×', '−', '+', '=']);
const SUPPRESSED = new Set(['/', 'Enter', '=']);

// Keys aimed at a control of the page outside the calculator (a menu item, another card, a
// button) belong to that control. The card or tile holding the calculator is its own: typing
// there is typing into the calculator (the card keeps Enter, which it handles first).
const CONTROLS = 'button, a[href], [role="button"], [role="menuitem"], [role="option"], [role="tab"], [tabindex]';

function isOtherControl(target: EventTarget | null, own: HTMLElement | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  const control = target.closest(CONTROLS);
  if (control === null || (own?.contains(control) ?? false)) return false;
  return control !== own?.parentElement?.closest(CONTROLS);
}

// Keys typed into a field of the page belong to that field, not to the calculator.
function isTextTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  const tag = target.tagName;
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT';
}

export default function Calculator(_props: WidgetProps) {
  const [state, setState] = useState(initialCalc);
  const apply = (key: CalcKey) => setState((s) => press(s, key));
  const applyRef = useRef(apply);
  applyRef.current = apply;
  const own = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented || e.ctrlKey || e.metaKey || e.altKey || isTextTarget(e.target)) return;
      if (isOtherControl(e.target, own.current)) return;
      const key = keyOf(e.key);
      if (!key) return;
      if (SUPPRESSED.has(e.key)) e.preventDefault();
      applyRef.current(key);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const error = state.display === 'Error';
  const strip = useStripForm();
  const keyStyle = (k: CalcKey) => {
    const op = OPERATORS.has(k);
    return { borderRadius: strip ? 4 : 6, border: '1px solid var(--vk-line)', background: op ? 'var(--vk-accent-soft)' : 'var(--vk-bg-1)', color: op ? 'var(--vk-accent)' : 'var(--vk-fg-2)', cursor: 'pointer', ...NUMERIC };
  };
  if (strip) {
    return (
      <div ref={own} data-calculator-strip="" style={{ display: 'flex', flexDirection: 'column', gap: 1, padding: '1px 3px 2px', height: '100%', boxSizing: 'border-box' }}>
        <button type="button" title="Clear (AC)" aria-label="Clear" onClick={() => apply('AC')} style={{ display: 'block', width: '100%', padding: 0, border: 0, background: 'none', cursor: 'pointer', textAlign: 'right', height: 9, lineHeight: '9px' }}>
          <span data-display role="status" aria-label="Display" style={{ ...NUMERIC, fontSize: 9, color: error ? 'var(--vk-warn)' : 'var(--vk-fg-1)', whiteSpace: 'nowrap' }}>
            {state.previous !== null && state.operator !== null ? <span style={{ color: 'var(--vk-fg-4)', marginRight: 6 }}>{`${state.previous} ${state.operator}`}</span> : null}
            {state.display}
          </span>
        </button>
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(8, 1fr)', gridTemplateRows: 'repeat(2, 22px)', gap: 2 }}>
          {STRIP_PAD.map((k) => (
            <button key={k} type="button" aria-label={k} onClick={() => apply(k)} style={{ ...keyStyle(k), padding: 0, fontSize: 12, lineHeight: 1, minWidth: 0 }}>
              {k}
            </button>
          ))}
        </div>
      </div>
    );
  }
  return (
    <div ref={own} style={{ display: 'contents' }}>
    <WidgetBody size="medium">
      <div style={{ textAlign: 'right', ...NUMERIC }}>
        <div data-pending style={{ fontSize: 10, minHeight: 13, color: 'var(--vk-fg-4)' }}>
          {state.previous !== null && state.operator !== null ? `${state.previous} ${state.operator}` : ''}
        </div>
        <div data-display role="status" aria-label="Display" style={{ fontSize: 24, color: error ? 'var(--vk-warn)' : 'var(--vk-fg-1)', overflow: 'hidden', textOverflow: 'ellipsis' }}>
          {state.display}
        </div>
      </div>
      <div style={{ display: 'grid', gridTemplateColumns: 'repeat(4, 1fr)', gap: 4 }}>
        {PAD.flat().map((k) => (
          <button key={k} type="button" onClick={() => apply(k)} style={{ ...keyStyle(k), padding: '7px 0', fontSize: 13 }}>
            {k}
          </button>
        ))}
      </div>
    </WidgetBody>
    </div>
  );
}
