import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { authStore } from '../../stores';
import { initialAuthFields } from '../../stores/authStore';
import { installFakeShell } from '../../test/fakeShell';
import { LoginScreen, formatLockout } from './LoginScreen';

const PIN_HASH = `${'0'.repeat(36)}:${'a'.repeat(64)}`;

function open(correctPin = '2468') {
  const shell = installFakeShell({ verify_pin: (args) => args.pin === correctPin });
  render(<LoginScreen />);
  return shell;
}

// Keypad keys by their text: role queries over the whole screen are too slow for every key press.
function keypadKey(label: string): HTMLElement {
  const found = [...document.querySelectorAll<HTMLElement>('.vk-keypad__key')].find((b) => b.textContent === label);
  if (!found) throw new Error(`no keypad key ${label}`);
  return found;
}
const key = (name: string) => (/^\d$/.test(name) ? keypadKey(name) : screen.getByRole('button', { name }));
async function enterPin(pin: string) {
  for (const d of pin) fireEvent.click(key(d));
  fireEvent.click(key('Done: submit PIN'));
  await act(async () => vi.advanceTimersByTimeAsync(0));
}
const line = () => document.querySelector('.vk-login__line')?.textContent ?? '';

// Rendering in jsdom is slow when the whole suite runs in parallel on a busy machine.
vi.setConfig({ testTimeout: 15_000 });

beforeEach(() => {
  vi.useFakeTimers();
  authStore.setState({ ...initialAuthFields(), flowState: 'login', pinHash: PIN_HASH, userName: 'Nightjar', locked: true });
});
afterEach(() => vi.useRealTimers());

describe('PIN login', () => {
  it('greets the user; without a PIN offers Back to the welcome screen', () => {
    open();
    expect(screen.getByRole('heading')).toHaveTextContent('Welcome back, Nightjar');
    expect(screen.queryByRole('button', { name: 'Back' })).toBeNull();
    act(() => authStore.setState({ pinHash: null, userName: null }));
    expect(screen.getByRole('heading')).toHaveTextContent('Enter PIN to unlock');
    fireEvent.click(key('Back'));
    expect(authStore.getState().flowState).toBe('welcome');
  });

  it('wrong PINs count down, then lock out for 30 s, then for 5 minutes', async () => {
    open();
    const seen: string[] = [];
    for (let i = 0; i < 3; i += 1) {
      await enterPin('1111');
      seen.push(line());
    }
    expect(seen).toEqual([
      'Wrong PIN. 2 attempts remaining.',
      'Wrong PIN. 1 attempt remaining.',
      'Locked out. Try again in 30s.',
    ]);
    expect(authStore.getState().flowState).toBe('login');
    expect(screen.getByRole('group', { name: 'PIN keypad' })).toHaveClass('vk-keypad--dimmed');
    fireEvent.click(key('2'));
    expect(screen.getByTestId('pin-dots').dataset.filled).toBe('0');
    await act(async () => vi.advanceTimersByTimeAsync(1_000));
    expect(line()).toBe('Locked out. Try again in 29s.');

    await act(async () => vi.advanceTimersByTimeAsync(29_000));
    expect(line()).toBe('');
    await enterPin('1111');
    expect(line()).toBe('Locked out. Try again in 5m.');
  });

  it('a correct PIN after two wrong ones enters and resets the count', async () => {
    const shell = open();
    await enterPin('1111');
    await enterPin('1111');
    await enterPin('2468');
    expect(shell.callsOf('verify_pin').map((a) => a.pin)).toEqual(['1111', '1111', '2468']);
    expect(authStore.getState()).toMatchObject({ flowState: 'authenticated', locked: false, pinAttempts: 0, lockoutUntil: null });
  });

  it('never enters on a false answer or a failure, whatever the auth store holds', async () => {
    installFakeShell({ verify_pin: { error: 'Lock poisoned' } });
    authStore.getState().setPin('1111'); // the store would accept it; the back end decides
    render(<LoginScreen />);
    await enterPin('1111');
    expect(authStore.getState().flowState).toBe('login');
    expect(line()).toBe('Wrong PIN. 2 attempts remaining.');
  });

  it('checks an entry only when it is ended, whole, and one at a time', async () => {
    let answer: (ok: boolean) => void = () => {};
    const shell = installFakeShell({ verify_pin: () => new Promise<boolean>((resolve) => (answer = resolve)) });
    render(<LoginScreen />);
    expect(key('Done: submit PIN')).toBeDisabled();
    for (const d of '246813') fireEvent.click(key(d));
    await act(async () => vi.advanceTimersByTimeAsync(60_000)); // a pause ends nothing
    expect(shell.callsOf('verify_pin')).toEqual([]);
    fireEvent.click(key('Done: submit PIN'));
    await act(async () => vi.advanceTimersByTimeAsync(0));
    fireEvent.click(key('5'));
    fireEvent.click(key('Done: submit PIN'));
    expect(shell.callsOf('verify_pin')).toEqual([{ pin: '246813' }]);
    await act(async () => {
      answer(true);
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(authStore.getState().flowState).toBe('authenticated');
  });

  it('"Use Biometrics" asks the back end and counts no wrong entry when refused', async () => {
    authStore.setState({ biometricEnabled: true, pinAttempts: 1 });
    const shell = open();
    fireEvent.click(key('Use Biometrics'));
    await act(async () => vi.advanceTimersByTimeAsync(0));
    expect(shell.callsOf('verify_pin')).toEqual([{ pin: '__biometric__' }]);
    expect(line()).toBe('Biometric authentication failed.');
    expect(authStore.getState().pinAttempts).toBe(1);
  });
});

describe('formatLockout', () => {
  it.each([
    [1, '1s'],
    [30_000, '30s'],
    [59_000, '59s'],
    [59_001, '1m'],
    [300_000, '5m'],
    [1_800_000, '30m'],
  ])('%i ms shows %s', (ms, text) => {
    expect(formatLockout(ms)).toBe(text);
  });
});

describe('PIN login from the keyboard', () => {
  const press = (k: string) => fireEvent.keyDown(window, { key: k });

  it('takes digits, Backspace and Enter; announces the entry, a wrong PIN and the lock-out', async () => {
    const shell = open();
    expect(document.activeElement).toBe(screen.getByRole('group', { name: 'PIN keypad' }));
    for (const k of ['2', '4', '7', 'Backspace', '6']) press(k);
    expect(screen.getByText('3 digits entered')).toHaveAttribute('role', 'status');
    press('Enter'); // three digits: nothing is checked
    expect(shell.callsOf('verify_pin')).toEqual([]);

    for (let i = 0; i < 3; i += 1) {
      for (const k of '1111') press(k);
      press('Enter');
      await act(async () => vi.advanceTimersByTimeAsync(0));
    }
    expect(screen.getByRole('alert')).toHaveTextContent('Locked out. Try again in 30s.');
    press('2');
    expect(screen.getByText('0 digits entered')).toBeInTheDocument();

    await act(async () => vi.advanceTimersByTimeAsync(30_000));
    for (const k of '2468') press(k);
    press('Enter');
    await act(async () => vi.advanceTimersByTimeAsync(0));
    expect(authStore.getState().flowState).toBe('authenticated');
  });
});
