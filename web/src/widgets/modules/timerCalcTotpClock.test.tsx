import { act, fireEvent, render, screen, within, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import Calculator from './Calculator';
import { formatResult, initialCalc, press, type CalcKey } from '../logic/calculator';
import PomodoroTimer from './PomodoroTimer';
import { defaultTimer, endPhase, type TimerState } from '../logic/pomodoro';
import TotpVault, { newEntry } from './TotpVault';
import { totpCode } from '../logic/totp';
import WorldClock, { dayText, offsetText, timeText, zoneName, zoneParts } from './WorldClock';

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const run = (keys: string) => keys.split(' ').reduce((s, k) => press(s, k as CalcKey), initialCalc());

describe('Calculator', () => {
  it.each([
    ['5 × =', '25', ''],
    ['1 ÷ 0 =', 'Error', ''],
    ['0 . 1 + 0 . 2 =', '0.3', ''],
    ['2 + 3 +', '5', '5 +'],
    ['2 + × −', '2', '2 −'],
    ['1 0 0 0 0 0 0 0 0 0 0 × 1 0 0 0 0 0 0 0 0 0 0 0 =', '1000000000000000000000', ''],
    ['1 ÷ 3 =', '0.3333333333', ''],
    ['. 5', '0.5', ''],
    ['1 . 2 . 3', '1.23', ''],
    ['0 0 7', '7', ''],
    ['1 ÷ 0 = + ⌫ ± %', 'Error', ''],
    ['1 ÷ 0 = 4', '4', ''],
    ['5 0 %', '0.5', ''],
    ['7 ± ±', '7', ''],
    ['1 2 ⌫', '1', ''],
    ['1 2 + ⌫', '12', '12 +'],
    // A lone "-" left by ⌫ is "0", ready for a new number: not an operand that gives "Error".
    ['5 ± ⌫', '0', ''],
    ['5 ± ⌫ + 2 =', '2', ''],
    ['5 ± ⌫ 3', '3', ''],
    ['AC', '0', ''],
  ])('%s shows %s', (keys, display, pending) => {
    const s = run(keys);
    expect(s.display).toBe(display);
    expect(s.previous !== null && s.operator !== null ? `${s.previous} ${s.operator}` : '').toBe(pending);
  });

  it.each([
    [1e21, '1000000000000000000000'],
    [-42, '-42'],
    [1e-7, '1e-7'],
    [123456.789012345, '123456.789'],
    [Infinity, 'Error'],
    [NaN, 'Error'],
  ])('formats %d as %s', (v, text) => {
    expect(formatResult(v)).toBe(text);
  });

  it('takes the keyboard, but leaves keys aimed at a field to it', () => {
    render(
      <>
        <textarea aria-label="elsewhere" />
        <div contentEditable suppressContentEditableWarning data-testid="editable" />
        <Calculator id="calculator" size="medium" />
      </>,
    );
    const display = screen.getByRole('status', { name: 'Display' });
    for (const key of ['9', '/', '3']) fireEvent.keyDown(window, { key });
    const enter = new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true });
    window.dispatchEvent(enter);
    expect(enter.defaultPrevented).toBe(true);
    expect(display).toHaveTextContent('3');
    const typed = new KeyboardEvent('keydown', { key: '/', bubbles: true, cancelable: true });
    screen.getByLabelText('elsewhere').dispatchEvent(typed);
    screen.getByTestId('editable').dispatchEvent(new KeyboardEvent('keydown', { key: '7', bubbles: true }));
    expect(typed.defaultPrevented).toBe(false);
    expect(display).toHaveTextContent('3');
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(display).toHaveTextContent('0');
  });
});

describe('PomodoroTimer', () => {
  const at = (over: Partial<TimerState>, settings: Partial<TimerState['settings']> = {}): TimerState => ({ ...defaultTimer(), ...over, settings: { ...defaultTimer().settings, ...settings } });
  it.each<[string, TimerState, Pick<TimerState, 'phase' | 'session' | 'remaining'>]>([
    ['work 1 of 4', at({ phase: 'work', session: 1 }), { phase: 'break', session: 1, remaining: 300 }],
    ['break after 3', at({ phase: 'break', session: 3 }), { phase: 'work', session: 4, remaining: 1500 }],
    ['work 4 of 4', at({ phase: 'work', session: 4 }), { phase: 'long-break', session: 1, remaining: 900 }],
    ['long break', at({ phase: 'long-break', session: 1 }), { phase: 'work', session: 1, remaining: 1500 }],
    ['work 3 after Sessions lowered to 2', at({ phase: 'work', session: 3 }, { sessions: 2 }), { phase: 'long-break', session: 1, remaining: 900 }],
  ])('%s ends in the next phase', (_name, state, next) => {
    const after = endPhase({ ...state, running: true });
    expect({ phase: after.phase, session: after.session, remaining: after.remaining, running: after.running }).toEqual({ ...next, running: false });
  });

  it('ticks while running, ends the phase with a notification, and comes back paused', () => {
    vi.useFakeTimers();
    const shown: string[] = [];
    const FakeNotification = Object.assign(function (this: unknown, title: string) { shown.push(title); }, { permission: 'granted', requestPermission: vi.fn() });
    vi.stubGlobal('Notification', FakeNotification);
    vi.stubGlobal('AudioContext', undefined);
    const key = 'vesk-widget-pomodoro-pomodoro-timer';
    localStorage.setItem(key, JSON.stringify({ ...defaultTimer(), remaining: 3, running: true }));
    const first = render(<PomodoroTimer id="pomodoro-timer" size="medium" />);
    expect(screen.getByText('Start')).toBeInTheDocument();
    expect(JSON.parse(localStorage.getItem(key)!).running).toBe(false);
    fireEvent.click(screen.getByText('Start'));
    act(() => vi.advanceTimersByTime(1000));
    expect(screen.getByRole('img', { name: '00:02' })).toBeInTheDocument();
    expect(JSON.parse(localStorage.getItem(key)!)).toMatchObject({ remaining: 2, running: true });
    act(() => vi.advanceTimersByTime(2000));
    expect(shown).toEqual(['Pomodoro — work ended']);
    expect(document.querySelector('[data-phase]')).toHaveTextContent('Break');
    expect(screen.getByText('Start')).toBeInTheDocument();
    expect(JSON.parse(localStorage.getItem(key)!)).toMatchObject({ phase: 'break', remaining: 300, running: false, session: 1 });
    expect(FakeNotification.requestPermission).not.toHaveBeenCalled();
    first.unmount();

    localStorage.setItem(key, JSON.stringify({ oops: true }));
    render(<PomodoroTimer id="pomodoro-timer" size="medium" />);
    fireEvent.click(screen.getByTitle('Settings'));
    fireEvent.change(screen.getByLabelText('Work'), { target: { value: '50' } });
    fireEvent.change(screen.getByLabelText('Sessions'), { target: { value: '99' } });
    expect(JSON.parse(localStorage.getItem(key)!)).toMatchObject({ remaining: 3000, settings: { work: 3000, sessions: 10 } });
  });
});

describe('PomodoroTimer, mounted twice under one id', () => {
  it('shares one state and one ticker: Start in one shows Pause in both, a second counts once', () => {
    vi.useFakeTimers();
    vi.stubGlobal('Notification', undefined);
    const key = 'vesk-widget-pomodoro-pomodoro-timer';
    const card = render(<PomodoroTimer id="pomodoro-timer" size="medium" />);
    const panel = render(<PomodoroTimer id="pomodoro-timer" size="large" />);
    const other = render(<PomodoroTimer id="pomodoro-2" size="medium" />);
    fireEvent.click(within(panel.container).getByText('Start'));
    expect(within(card.container).getByText('Pause')).toBeInTheDocument();
    expect(within(other.container).getByText('Start')).toBeInTheDocument(); // another id keeps its own
    act(() => vi.advanceTimersByTime(3000));
    for (const view of [card, panel]) expect(within(view.container).getByRole('img', { name: '24:57' })).toBeInTheDocument();
    expect(JSON.parse(localStorage.getItem(key)!)).toMatchObject({ remaining: 1497, running: true });
    fireEvent.click(within(card.container).getByText('Pause'));
    act(() => vi.advanceTimersByTime(2000));
    expect(within(panel.container).getByText('Start')).toBeInTheDocument();
    expect(within(panel.container).getByRole('img', { name: '24:57' })).toBeInTheDocument();
    fireEvent.click(within(card.container).getByText('Start'));
    card.unmount(); // the panel still shows it: it keeps running
    act(() => vi.advanceTimersByTime(1000));
    expect(within(panel.container).getByRole('img', { name: '24:56' })).toBeInTheDocument();
    panel.unmount();
    act(() => vi.advanceTimersByTime(5000));
    expect(JSON.parse(localStorage.getItem(key)!).remaining).toBe(1496); // no mount, no counting
  });
});

describe('TotpVault', () => {
  const SECRET = 'GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ';
  it.each([
    [59, '287082'],
    [1111111109, '081804'],
    [1234567890, '005924'],
  ])('at %i the code is %s, whatever the secret\'s case, blanks and padding', async (t, code) => {
    for (const form of [SECRET, SECRET.toLowerCase(), 'GEZD GNBV GY3T QOJQ GEZD GNBV GY3T QOJQ', `${SECRET}====`]) {
      expect(await totpCode(form, t), form).toBe(code);
    }
  });

  it('refuses a secret that decodes to nothing, and needs both fields', async () => {
    expect(newEntry('Bank', '1881 8')).toBe('Invalid base32 secret');
    expect(newEntry('  ', SECRET)).toBe('Service and secret required');
    expect(newEntry('Git', ' ')).toBe('Service and secret required');
    expect(newEntry(' Git ', 'gezd gnbv', 7)).toEqual({ id: 'totp-7', service: 'Git', secret: 'GEZDGNBV' });
    expect(await totpCode('1888', 59)).toBe('------');
  });

  it('shows the code with a blank after three digits and the countdown', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true, now: 59_000 });
    localStorage.setItem('vesk-widget-totp-totp-vault', JSON.stringify([{ id: 'totp-1', service: 'Example', secret: SECRET }]));
    render(<TotpVault id="totp-vault" size="medium" />);
    expect(await screen.findByText('287 082')).toBeInTheDocument();
    expect(screen.getByLabelText('1 seconds left')).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTimeAsync(1000));
    await waitFor(() => expect(screen.queryByText('287 082')).toBeNull());
    expect(screen.getByLabelText('30 seconds left')).toBeInTheDocument();
    fireEvent.click(screen.getByTitle('Add secret'));
    fireEvent.change(screen.getByLabelText('Service name'), { target: { value: 'X' } });
    fireEvent.change(screen.getByLabelText('Base32 secret'), { target: { value: '18' } });
    fireEvent.click(screen.getByText('Add'));
    expect(screen.getByRole('alert')).toHaveTextContent('Invalid base32 secret');
  });
});

describe('WorldClock', () => {
  it.each([
    ['Asia/Kolkata', 'UTC+6'],
    ['UTC', 'UTC+0'],
    ['America/New_York', 'UTC-5'],
    ['Australia/Sydney', 'UTC+11'],
  ])('%s on 15 January shows %s', (zone, text) => {
    expect(offsetText(zone, new Date(Date.UTC(2026, 0, 15, 12)))).toBe(text);
  });

  // Across a year's end, where the zones' days differ from UTC's.
  it.each(['UTC', 'Asia/Kolkata', 'Pacific/Auckland', 'America/Los_Angeles'])('%s: its time and day read as a formatter of the zone writes them', (zone) => {
    const at = new Date(Date.UTC(2026, 11, 31, 23, 5, 9));
    const p = zoneParts(zone, at);
    expect(timeText(p)).toBe(new Intl.DateTimeFormat('en-US', { timeZone: zone, hourCycle: 'h23', hour: '2-digit', minute: '2-digit', second: '2-digit' }).format(at));
    expect(dayText(p)).toBe(new Intl.DateTimeFormat('en-US', { timeZone: zone, weekday: 'short', month: 'short', day: 'numeric' }).format(at));
  });

  it('names zones by their last part, marks the local one, and adds and removes zones', () => {
    expect([zoneName('UTC'), zoneName('America/Los_Angeles')]).toEqual(['UTC', 'Los Angeles']);
    vi.spyOn(Intl.DateTimeFormat.prototype, 'resolvedOptions').mockReturnValue({ timeZone: 'Asia/Tokyo' } as Intl.ResolvedDateTimeFormatOptions);
    render(<WorldClock id="world-clock" size="medium" />);
    expect(document.querySelector('[data-zone="Asia/Tokyo"]')).toHaveTextContent('LOCAL');
    expect(screen.getAllByText('LOCAL')).toHaveLength(1);
    fireEvent.click(screen.getByTitle('Add timezone'));
    const choice = screen.getByLabelText('select timezone…');
    expect(choice.querySelectorAll('option')).toHaveLength(1 + 11);
    fireEvent.change(choice, { target: { value: 'Asia/Kolkata' } });
    expect(document.querySelectorAll('[data-zone]')).toHaveLength(5);
    fireEvent.click(screen.getByLabelText('Remove UTC'));
    expect([...document.querySelectorAll('[data-zone]')].map((z) => z.getAttribute('data-zone'))).toEqual(['America/New_York', 'Europe/London', 'Asia/Tokyo', 'Asia/Kolkata']);
  });
});

describe('Calculator beside other controls', () => {
  it('leaves Enter and digits aimed at a menu item or button outside it to that control', () => {
    const onClick = vi.fn();
    render(
      <>
        <Calculator id="calculator" size="medium" />
        <div role="menu">
          <button type="button" role="menuitem" onClick={onClick}>
            Uninstall
          </button>
        </div>
      </>,
    );
    const item = screen.getByRole('menuitem', { name: 'Uninstall' });
    item.focus();
    const enter = new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true });
    item.dispatchEvent(enter);
    expect(enter.defaultPrevented).toBe(false);
    fireEvent.keyDown(item, { key: '7' });
    expect(document.querySelector('[data-pending]')?.parentElement?.textContent).not.toContain('7');
    // Typed with nothing focused, the keys are the calculator's.
    item.blur();
    fireEvent.keyDown(document.body, { key: '7' });
    expect(document.querySelector('[data-pending]')?.parentElement?.textContent).toContain('7');
  });
});
