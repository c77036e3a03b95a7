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
// The strip's 200 × 60 tile: the display over two rows of ten keys.
const STRIP_PAD: CalcKey[] = ['7', '8', '9', '4', '5', '6', '1', '2', '3', '0', '.', '±', '%', '÷', '×', '−', '+', '⌫', 'AC', '='];
const OPERATORS = new Set<CalcKey>(['÷', '×', '−', '+', '=']);
const SUPPRESSED = new Set(['/', 'Enter', '=']);

// Keys aimed at a control of the page outside the calculator (a menu item, a card, a button)
// belong to that control: Enter there must keep its own action.
const CONTROLS = 'button, a[href], [role="button"], [role="menuitem"], [role="option"], [role="tab"], [tabindex]';

function isOtherControl(target: EventTarget | null, own: HTMLElement | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  const control = target.closest(CONTROLS);
  return control !== null && !(own?.contains(control) ?? false);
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
      <div ref={own} data-calculator-strip="" style={{ display: 'flex', flexDirection: 'column', gap: 2, padding: '3px 4px', height: '100%', boxSizing: 'border-box' }}>
        <div data-display role="status" aria-label="Display" style={{ ...NUMERIC, textAlign: 'right', fontSize: 12, lineHeight: '14px', height: 14, color: error ? 'var(--vk-warn)' : 'var(--vk-fg-1)', overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>
          {state.previous !== null && state.operator !== null ? <span style={{ fontSize: 9, color: 'var(--vk-fg-4)', marginRight: 6 }}>{`${state.previous} ${state.operator}`}</span> : null}
          {state.display}
        </div>
        <div style={{ display: 'grid', gridTemplateColumns: 'repeat(10, 1fr)', gridAutoRows: '1fr', gap: 2, flex: 1, minHeight: 0 }}>
          {STRIP_PAD.map((k) => (
            <button key={k} type="button" aria-label={k} onClick={() => apply(k)} style={{ ...keyStyle(k), padding: 0, fontSize: 10, lineHeight: 1, minWidth: 0 }}>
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
