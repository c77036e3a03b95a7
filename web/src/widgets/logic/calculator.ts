// The four-function calculator as a state machine: each key gives the next state.

export type Operator = '+' | '−' | '×' | '÷';
export interface CalcState {
  display: string;
  previous: string | null;
  operator: Operator | null;
  overwrite: boolean;
}
export type CalcKey = '0' | '1' | '2' | '3' | '4' | '5' | '6' | '7' | '8' | '9' | '.' | Operator | '=' | 'AC' | '⌫' | '±' | '%';

export const initialCalc = (): CalcState => ({ display: '0', previous: null, operator: null, overwrite: true });

const ERROR = 'Error';

/** A result as the display shows it: "Error" when not finite, plain digits for an integer. */
export function formatResult(v: number): string {
  if (!Number.isFinite(v)) return ERROR;
  if (Number.isInteger(v)) return BigInt(v).toString();
  const p = v.toPrecision(10);
  const [mantissa, exponent] = p.split('e');
  const trimmed = mantissa.includes('.') ? mantissa.replace(/0+$/, '').replace(/\.$/, '') : mantissa;
  return exponent === undefined ? trimmed : `${trimmed}e${exponent}`;
}

function compute(a: string, op: Operator, b: string): string {
  const x = Number(a);
  const y = Number(b);
  if (a === '' || b === '' || Number.isNaN(x) || Number.isNaN(y)) return ERROR;
  switch (op) {
    case '+':
      return formatResult(x + y);
    case '−':
      return formatResult(x - y);
    case '×':
      return formatResult(x * y);
    case '÷':
      return y === 0 ? ERROR : formatResult(x / y);
  }
}

export function press(s: CalcState, key: CalcKey): CalcState {
  const isError = s.display === ERROR;
  if (/^[0-9.]$/.test(key)) {
    const base = isError ? initialCalc() : s;
    if (base.overwrite) return { ...base, display: key === '.' ? '0.' : key, overwrite: false };
    if (key === '.' && base.display.includes('.')) return base;
    if (key !== '.' && base.display === '0') return { ...base, display: key, overwrite: false };
    return { ...base, display: base.display + key, overwrite: false };
  }
  switch (key) {
    case '+':
    case '−':
    case '×':
    case '÷': {
      if (isError) return s;
      if (s.previous !== null && s.operator !== null && !s.overwrite) {
        const result = compute(s.previous, s.operator, s.display);
        return { display: result, previous: result, operator: key, overwrite: true };
      }
      return { ...s, previous: s.display, operator: key, overwrite: true };
    }
    case '=': {
      if (s.previous === null || s.operator === null) return s;
      return { display: compute(s.previous, s.operator, s.display), previous: null, operator: null, overwrite: true };
    }
    case 'AC':
      return initialCalc();
    case '⌫': {
      if (s.overwrite || isError) return s;
      const next = s.display.slice(0, -1);
      // A lone "-" is no number: it would compute to "Error".
      if (next === '' || next === '-') return { ...s, display: '0', overwrite: true };
      return { ...s, display: next };
    }
    case '±': {
      if (s.display === '0' || isError) return s;
      return { ...s, display: s.display.startsWith('-') ? s.display.slice(1) : `-${s.display}` };
    }
    case '%': {
      if (isError) return s;
      return { ...s, display: formatResult(Number(s.display) / 100), overwrite: true };
    }
  }
  return s;
}

/** The calculator key of a keyboard key, or null. */
export function keyOf(key: string): CalcKey | null {
  if (/^[0-9.]$/.test(key)) return key as CalcKey;
  const map: Record<string, CalcKey> = { '+': '+', '-': '−', '*': '×', '/': '÷', '%': '%', Enter: '=', '=': '=', Backspace: '⌫', Escape: 'AC' };
  return map[key] ?? null;
}
