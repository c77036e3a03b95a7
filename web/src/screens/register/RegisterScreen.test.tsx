import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ToastProvider } from '../../frame/toast';
import { authStore } from '../../stores';
import { initialAuthFields } from '../../stores/authStore';
import { installFakeShell, type FakeAnswer } from '../../test/fakeShell';
import { placeholderCells } from './qrPlaceholder';
import { RegisterScreen, WALLET_KEY_NOT_KEPT } from './RegisterScreen';

function open(table: Record<string, FakeAnswer> = {}) {
  const shell = installFakeShell({
    bootstrap_app: { value: { userId: 'u', username: 'x', deviceId: 'd' } },
    store_wallet_key: { value: true },
    ...table,
  });
  render(
    <ToastProvider>
      <RegisterScreen />
    </ToastProvider>,
  );
  return shell;
}

const step = () => screen.getByTestId('register-screen').dataset.step;
const settle = (ms = 400) => act(() => vi.advanceTimersByTime(ms));
const flush = () => act(async () => vi.advanceTimersByTimeAsync(0));
// The real clock, taken before any test fakes it: waits below are bounded in real time.
const realNow = Date.now;
const realSetTimeout = globalThis.setTimeout;
/**
 * Lets fake time creep on until `found` gives an element (image encoding runs on timers and on
 * real work, which a busy machine slows): one fake second at most, then real turns of the loop,
 * until it appears or 20 s of real time have gone.
 */
async function until(found: () => HTMLElement | null): Promise<HTMLElement> {
  const deadline = realNow() + 20_000;
  for (let i = 0; realNow() < deadline; i += 1) {
    const el = found();
    if (el) return el;
    if (i < 200) await act(async () => vi.advanceTimersByTimeAsync(5));
    else await act(() => new Promise<void>((resolve) => realSetTimeout(resolve, 5)));
  }
  const el = found();
  if (el) return el;
  throw new Error('never appeared');
}

// Keypad keys by their text: role queries over the whole screen are too slow for every key press.
function keypadKey(label: string): HTMLElement {
  const found = [...document.querySelectorAll<HTMLElement>('.vk-keypad__key')].find((b) => b.textContent === label);
  if (!found) throw new Error(`no keypad key ${label}`);
  return found;
}

function type(pin: string) {
  for (const d of pin) fireEvent.click(keypadKey(d));
}
const done = () => fireEvent.click(screen.getByRole('button', { name: 'Done: submit PIN' }));

function fillProfile(name: string, alias?: string) {
  fireEvent.change(screen.getByPlaceholderText('e.g. Nightjar'), { target: { value: name } });
  if (alias !== undefined) fireEvent.change(screen.getByPlaceholderText('Device alias'), { target: { value: alias } });
}

/** Profile -> PIN 1234 confirmed -> the wallet step. */
function reachWallet(name = 'Nightjar', alias?: string) {
  fillProfile(name, alias);
  fireEvent.click(screen.getByRole('button', { name: 'Continue' }));
  settle();
  type('1234');
  done();
  settle();
  type('1234');
  done();
  settle();
  expect(step()).toBe('wallet');
}

// Rendering in jsdom is slow when the whole suite runs in parallel on a busy machine.
vi.setConfig({ testTimeout: 15_000 });

beforeEach(() => {
  vi.useFakeTimers();
  authStore.setState({ ...initialAuthFields(), flowState: 'register' });
});
afterEach(() => vi.useRealTimers());

describe('profile step', () => {
  it.each([
    ['a name and the default alias', 'Nightjar', undefined, 'pin'],
    ['no name but the alias "local"', '', undefined, 'pin'],
    ['a name and no alias', 'Nightjar', '', 'pin'],
    ['blanks in both', '   ', '  ', 'profile'],
  ])('%s', (_name, name, alias, expected) => {
    open();
    fillProfile(name, alias);
    fireEvent.click(screen.getByRole('button', { name: 'Continue' }));
    settle();
    expect(step()).toBe(expected);
    if (expected === 'profile') expect(screen.getByRole('alert')).toHaveTextContent('Enter a display name to continue.');
  });

  it('starts from the remembered alias and flag', () => {
    localStorage.setItem('vesk_device_alias', 'desk-7');
    localStorage.setItem('vesk_remember_alias', 'false');
    open();
    expect(screen.getByPlaceholderText('Device alias')).toHaveValue('desk-7');
    expect(screen.getByRole('checkbox', { name: 'Remember on this machine' })).not.toBeChecked();
  });

  it('Enter moves on only with a display name; Back returns to the welcome screen', () => {
    open();
    const input = screen.getByPlaceholderText('e.g. Nightjar');
    fireEvent.keyDown(input, { key: 'Enter' });
    settle();
    expect(step()).toBe('profile');
    fireEvent.change(input, { target: { value: 'Nightjar' } });
    fireEvent.keyDown(input, { key: 'Enter' });
    settle();
    expect(step()).toBe('pin');

    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    settle();
    expect(step()).toBe('profile');
    fireEvent.click(screen.getAllByRole('button', { name: 'Back' })[0]);
    expect(authStore.getState().flowState).toBe('welcome');
  });
});

describe('PIN steps', () => {
  it('an ended PIN moves to the confirmation; a different one is refused and cleared', () => {
    open();
    fillProfile('Nightjar');
    fireEvent.click(screen.getByRole('button', { name: 'Continue' }));
    settle();
    type('123');
    expect(screen.getByRole('button', { name: 'Done: submit PIN' })).toBeDisabled();
    type('4');
    settle(5_000); // a pause ends nothing
    expect(step()).toBe('pin');
    done();
    settle();
    expect(step()).toBe('confirm');
    type('4321');
    done();
    expect(screen.getByRole('alert')).toHaveTextContent("PINs don't match. Try again.");
    expect(screen.getByTestId('pin-dots').dataset.filled).toBe('0');
    type('1');
    expect(screen.getByRole('alert')).toHaveTextContent('');
    type('234');
    done();
    settle();
    expect(step()).toBe('wallet');
  });

  it('a longer PIN is kept whole, up to 8 digits', async () => {
    const shell = open();
    fillProfile('Nightjar');
    fireEvent.click(screen.getByRole('button', { name: 'Continue' }));
    settle();
    type('1234567890');
    expect(screen.getByTestId('pin-dots').dataset.filled).toBe('8');
    expect(screen.getByTestId('pin-dots').children).toHaveLength(8);
    fireEvent.click(screen.getByRole('button', { name: 'Delete last digit' }));
    done();
    settle();
    type('1234567');
    done();
    settle();
    expect(step()).toBe('wallet');
    fireEvent.click(screen.getByRole('button', { name: 'Skip for Now' }));
    await flush();
    expect(shell.callsOf('bootstrap_app')[0].pin).toBe('1234567');
  });
});

describe('bootstrap', () => {
  it('without a wallet: sends the identity, fills the auth store and enters 1.7 s later', async () => {
    const shell = open();
    reachWallet('  Nightjar ', ' desk-7 ');
    fireEvent.click(screen.getByRole('button', { name: 'Skip for Now' }));
    await flush();
    expect(shell.callsOf('bootstrap_app')).toEqual([{ username: 'desk-7', pin: '1234', deviceName: 'vesk-desktop' }]);
    expect(shell.callsOf('store_wallet_key')).toEqual([]);
    const auth = authStore.getState();
    expect(auth).toMatchObject({ userName: 'Nightjar', deviceId: 'desk-7', deviceAlias: 'desk-7', walletAddress: null });
    expect(auth.pinHash).toHaveLength(101);
    settle();
    expect(screen.getByText('You’re all set!')).toBeInTheDocument();
    expect(authStore.getState().flowState).toBe('register');
    act(() => vi.advanceTimersByTime(1_300));
    expect(authStore.getState().flowState).toBe('authenticated');
  });

  it.each([
    ['remembered', true, { vesk_device_alias: 'local', vesk_device_name: 'old-name', vesk_remember_alias: 'true' }],
    ['forgotten', false, { vesk_device_alias: null, vesk_device_name: null, vesk_remember_alias: 'false' }],
  ])('the device values are %s even when the back end refuses', async (_name, remember, stored) => {
    localStorage.setItem('vesk_device_alias', 'old');
    localStorage.setItem('vesk_device_name', 'old-name');
    open({ bootstrap_app: { error: 'Database is locked' } });
    if (!remember) fireEvent.click(screen.getByRole('checkbox', { name: 'Remember on this machine' }));
    reachWallet('', 'local');
    fireEvent.click(screen.getByRole('button', { name: 'Skip for Now' }));
    await flush();
    expect(screen.getByRole('alert')).toHaveTextContent('Database is locked');
    expect(step()).toBe('wallet');
    expect(screen.getByRole('button', { name: 'Skip for Now' })).toBeEnabled();
    expect(authStore.getState().pinHash).toBeNull();
    for (const [key, value] of Object.entries(stored)) {
      expect(localStorage.getItem(key), key).toBe(value);
    }
  });

  it('with a generated wallet: shows its phrase, QR and address, and keeps its key in the back end', async () => {
    const shell = open();
    reachWallet();
    fireEvent.click(screen.getByRole('button', { name: /Generate New Wallet/ }));
    await until(() => screen.queryByAltText('Wallet QR'));
    const address = screen.getByTestId('wallet-address').textContent!;
    expect(address).toMatch(/^0x[0-9a-fA-F]{40}$/);
    expect(screen.getByAltText('Wallet QR').getAttribute('src')).toMatch(/^data:image\/png;base64,/);
    fireEvent.click(screen.getByRole('button', { name: /Reveal Recovery Phrase/ }));
    expect(screen.getByTestId('recovery-phrase').querySelectorAll('li')).toHaveLength(12);

    fireEvent.click(screen.getByRole('button', { name: 'Continue' }));
    await flush();
    expect(authStore.getState().walletAddress).toBe(address);
    const [{ privateKeyHex }] = shell.callsOf('store_wallet_key');
    expect(privateKeyHex).toMatch(/^[0-9a-f]{64}$/);
  });

  it('says on the wallet step that the key was not kept, keeps the phrase readable, then goes on', async () => {
    const shell = open({ store_wallet_key: { error: 'Secret Service unavailable' } });
    reachWallet();
    fireEvent.click(screen.getByRole('button', { name: /Generate New Wallet/ }));
    await until(() => screen.queryByAltText('Wallet QR'));
    fireEvent.click(screen.getByRole('button', { name: 'Continue' }));
    await flush();
    settle(2_000);
    expect(step()).toBe('wallet');
    expect(screen.getByRole('alert')).toHaveTextContent(WALLET_KEY_NOT_KEPT);
    fireEvent.click(screen.getByRole('button', { name: /Reveal Recovery Phrase/ }));
    expect(screen.getByTestId('recovery-phrase').querySelectorAll('li')).toHaveLength(12);
    expect(authStore.getState().flowState).not.toBe('authenticated');

    fireEvent.click(screen.getByRole('button', { name: 'Continue' }));
    await flush();
    act(() => vi.advanceTimersByTime(1_700));
    expect(authStore.getState().flowState).toBe('authenticated');
    expect(shell.callsOf('bootstrap_app')).toHaveLength(1);
  });
});

describe('registration from the keyboard', () => {
  const key = (k: string) => fireEvent.keyDown(window, { key: k });

  it('takes digits, Backspace and Enter, keeps focus on the keypad and announces the steps', () => {
    open();
    fillProfile('Nightjar');
    fireEvent.click(screen.getByRole('button', { name: 'Continue' }));
    settle();
    expect(screen.getByText('Step 2 of 4')).toHaveAttribute('role', 'status');
    expect(document.activeElement).toBe(screen.getByRole('group', { name: 'PIN keypad' }));

    for (const k of ['1', '2', '9', 'Backspace', '3']) key(k);
    expect(screen.getByText('3 digits entered')).toHaveAttribute('role', 'status');
    key('Enter'); // three digits: not a PIN yet
    settle(50);
    expect(step()).toBe('pin');
    key('4');
    key('Enter');
    settle();
    expect(step()).toBe('confirm');
    expect(screen.getByText('Step 3 of 4')).toBeInTheDocument();
    expect(document.activeElement).toBe(screen.getByRole('group', { name: 'PIN keypad' }));

    for (const k of ['1', '2', '3', '5']) key(k);
    key('Enter');
    expect(screen.getByRole('alert')).toHaveTextContent("PINs don't match. Try again.");
    for (const k of ['1', '2', '3', '4']) key(k);
    key('Enter');
    settle();
    expect(step()).toBe('wallet');
    expect(screen.getByText('Step 4 of 4')).toBeInTheDocument();
  });
});

describe('the placeholder pattern', () => {
  it('has the three finder squares and depends on the address', () => {
    const cells = placeholderCells('0xabc');
    expect(cells).toHaveLength(21);
    const ringAndCentre = (r0: number, c0: number) =>
      [0, 1, 2, 3, 4, 5, 6].map((r) => [0, 1, 2, 3, 4, 5, 6].map((c) => (cells[r0 + r][c0 + c] ? 1 : 0)).join(''));
    const finder = ['1111111', '1000001', '1011101', '1011101', '1011101', '1000001', '1111111'];
    for (const [r, c] of [[0, 0], [0, 14], [14, 0]]) expect(ringAndCentre(r, c)).toEqual(finder);
    expect(placeholderCells('0xabd')).not.toEqual(cells);
    expect(placeholderCells('0xabc')).toEqual(cells);
  });
});
