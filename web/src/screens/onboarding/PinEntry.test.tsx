// Any PIN that can be set can be entered again: every settable length, typed slowly on the
// keyboard or the keypad, through registration, the login and the PIN change alike.
import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { authStore } from '../../stores';
import { initialAuthFields } from '../../stores/authStore';
import { initialSettingsFields, settingsStore } from '../../stores/settingsStore';
import { installFakeShell } from '../../test/fakeShell';
import { renderScreen } from '../../test/renderScreen';
import { LoginScreen } from '../login/LoginScreen';
import { RegisterScreen } from '../register/RegisterScreen';
import { DONE_MS } from '../security/ChangePinFlow';
import { SecurityScreen } from '../security/SecurityScreen';
import { pinCanEnd, pinDotCount } from './PinEntry';

// Longer than any pause a typist takes between two digits.
const SLOW_MS = 2_500;

vi.setConfig({ testTimeout: 30_000 });

beforeEach(() => {
  vi.useFakeTimers();
  authStore.setState({ ...initialAuthFields(), flowState: 'register' });
  settingsStore.setState(initialSettingsFields());
});
afterEach(() => vi.useRealTimers());

/** A back end that keeps the PIN its bootstrap set, as the real one does. */
function backEnd() {
  let pin: string | null = null;
  return installFakeShell({
    bootstrap_app: (args) => {
      pin = String(args.pin);
      return { userId: 'u', username: String(args.username), deviceId: 'd' };
    },
    verify_pin: (args) => pin !== null && args.pin === pin,
    store_wallet_key: { value: true },
  });
}

const wait = (ms: number) => act(async () => vi.advanceTimersByTimeAsync(ms));

type Input = 'keyboard' | 'keypad';

/** Enters `pin` one digit every SLOW_MS, then ends it with Enter or the done key. */
async function typeSlowly(pin: string, input: Input) {
  for (const digit of pin) {
    if (input === 'keyboard') fireEvent.keyDown(window, { key: digit });
    else fireEvent.click(screen.getByRole('button', { name: digit }));
    await wait(SLOW_MS);
  }
  expect(screen.getByTestId('pin-dots').dataset.filled).toBe(String(pin.length));
  if (input === 'keyboard') fireEvent.keyDown(window, { key: 'Enter' });
  else fireEvent.click(screen.getByRole('button', { name: 'Done: submit PIN' }));
  await wait(400); // the step change, or the back end's answer
}

async function logIn(pin: string, input: Input) {
  act(() => authStore.getState().lock());
  renderScreen(<LoginScreen />);
  await typeSlowly(pin, input);
  expect(authStore.getState()).toMatchObject({ flowState: 'authenticated', pinAttempts: 0 });
  cleanup();
}

describe('one PIN entry for registration, login and the PIN change', () => {
  const cases = [4, 5, 6, 7, 8].flatMap((length) => (['keyboard', 'keypad'] as const).map((input) => [length, input] as const));

  it.each(cases)('a %i-digit PIN typed slowly on the %s', async (length, input) => {
    const pin = '97531864'.slice(0, length);
    const changed = '24680135'.slice(0, length);
    const shell = backEnd();

    renderScreen(<RegisterScreen />);
    fireEvent.change(screen.getByPlaceholderText('e.g. Nightjar'), { target: { value: 'Ada' } });
    fireEvent.click(screen.getByRole('button', { name: 'Continue' }));
    await wait(400);
    await typeSlowly(pin, input);
    expect(screen.getByRole('heading', { name: 'Confirm your PIN' })).toBeInTheDocument();
    await typeSlowly(pin, input);
    fireEvent.click(screen.getByRole('button', { name: 'Skip for Now' }));
    await wait(2_000);
    expect(authStore.getState().flowState).toBe('authenticated');
    cleanup();

    await logIn(pin, input);

    renderScreen(<SecurityScreen onNavigate={() => {}} />);
    fireEvent.click(screen.getByRole('button', { name: /Change PIN/ }));
    await typeSlowly(pin, input);
    expect(screen.getByText('Enter new PIN')).toBeInTheDocument();
    await typeSlowly(changed, input);
    await typeSlowly(changed, input);
    await wait(DONE_MS);
    expect(screen.getByRole('button', { name: /Change PIN/ })).toBeInTheDocument();
    cleanup();

    await logIn(changed, input);

    expect(shell.callsOf('bootstrap_app').map((a) => a.pin)).toEqual([pin, changed]);
    expect(shell.callsOf('verify_pin').map((a) => a.pin)).toEqual([pin, pin, changed]);
  });
});

describe('keys that arrive together', () => {
  it('each count, and none after the one that ended the entry', async () => {
    const shell = backEnd();
    act(() => authStore.getState().lock());
    renderScreen(<LoginScreen />);
    // One task, no render in between: as a script or a fast paste delivers them.
    act(() => {
      for (const key of [...'24681357', 'Enter', '9', 'Enter']) window.dispatchEvent(new KeyboardEvent('keydown', { key, cancelable: true }));
    });
    await wait(0);
    expect(shell.callsOf('verify_pin')).toEqual([{ pin: '24681357' }]);
  });
});

describe('the entry rule', () => {
  it.each([
    ['', false, 4],
    ['123', false, 4],
    ['1234', true, 5],
    ['1234567', true, 8],
    ['12345678', true, 8],
  ])('%j: can end %s, %i dots', (entry, canEnd, dots) => {
    expect(pinCanEnd(entry)).toBe(canEnd);
    expect(pinDotCount(entry.length)).toBe(dots);
  });
});

describe('the done key', () => {
  it('says what it does, is off until the entry can end, and is described by the hint that says so', async () => {
    backEnd();
    act(() => authStore.getState().lock());
    renderScreen(<LoginScreen />);
    const done = screen.getByRole('button', { name: 'Done: submit PIN' });
    const hint = () => document.getElementById(done.getAttribute('aria-describedby')!);
    expect(done).toBeDisabled();
    expect(hint()).toHaveTextContent('4 to 8 digits');
    for (const digit of '2580') fireEvent.click(screen.getByRole('button', { name: digit }));
    expect(done).toBeEnabled();
    expect(hint()).toHaveTextContent('Press Enter or ✓ when done');
  });

  it('hears no key typed in a dialog open above the entry', async () => {
    const shell = backEnd();
    act(() => authStore.getState().lock());
    renderScreen(<LoginScreen />);
    const dialog = document.createElement('div');
    dialog.setAttribute('aria-modal', 'true');
    dialog.append(document.createElement('button'));
    document.body.append(dialog);
    try {
      for (const key of [...'2580', 'Enter']) fireEvent.keyDown(dialog.firstChild!, { key });
      await wait(400);
      expect(screen.getByTestId('pin-dots').dataset.filled).toBe('0');
      expect(shell.callsOf('verify_pin')).toEqual([]);
    } finally {
      dialog.remove();
    }
  });
});
