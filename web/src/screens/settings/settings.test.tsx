import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { authStore, relayStore, settingsStore, widgetStore } from '../../stores';
import { initialAuthFields } from '../../stores/authStore';
import { initialSettingsFields } from '../../stores/settingsStore';
import { DEFAULT_RELAY_URL } from '../../relay/relayUrl';
import { installFakeShell } from '../../test/fakeShell';
import { renderScreen } from '../../test/renderScreen';
import { relayUrlRefusal, saveRelayUrl } from './relaySettings';
import { SettingsScreen, relayStatusView } from './SettingsScreen';
import { WIPE_DELETES } from './WipeDeviceRow';

vi.setConfig({ testTimeout: 15_000 });

// What the probe socket does: open, fail, never answer, or refuse the URL outright.
let socketBehaviour: 'open' | 'error' | 'hang' | 'throw' = 'open';
const opened: string[] = [];
class FakeSocket {
  onopen: (() => void) | null = null;
  onerror: (() => void) | null = null;
  closed = false;
  constructor(url: string) {
    if (socketBehaviour === 'throw') throw new DOMException('The operation is insecure.', 'SecurityError');
    opened.push(url);
    if (socketBehaviour === 'open') setTimeout(() => this.onopen?.(), 10);
    if (socketBehaviour === 'error') setTimeout(() => this.onerror?.(), 10);
  }
  close() {
    this.closed = true;
  }
}

const WALLET = '0x52908400098527886E0F7030069857D2E4169EE7';

beforeEach(() => {
  opened.length = 0;
  socketBehaviour = 'open';
  vi.stubGlobal('WebSocket', FakeSocket);
  authStore.setState({ ...initialAuthFields(), flowState: 'authenticated', userName: 'Ada', walletAddress: WALLET, pinHash: 'x:y' });
  settingsStore.setState(initialSettingsFields());
  relayStore.setState({ status: 'disconnected', failure: null });
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const open = () => renderScreen(<SettingsScreen onNavigate={vi.fn()} />);
const relayField = () => screen.getByRole('textbox', { name: 'Relay server URL' });
const resultLine = () => within(screen.getByRole('region', { name: 'RELAY' })).queryByRole('status');

describe('settings home', () => {
  it('shows the profile, the status cards and leads to the sub-screens', () => {
    const onNavigate = vi.fn();
    const { nav } = renderScreen(<SettingsScreen onNavigate={onNavigate} />);
    expect(screen.getByTestId('profile-card')).toHaveTextContent('@Ada');
    expect(screen.getByTestId('status-Wallet')).toHaveTextContent('WALLETConnected');
    expect(screen.getByTestId('status-Agents')).toHaveTextContent('1 models');
    expect(screen.getByText('0x529084...169EE7')).toBeInTheDocument();
    fireEvent.click(screen.getByTestId('status-Wallet'));
    fireEvent.click(screen.getByRole('button', { name: /Security & PIN/ }));
    fireEvent.click(screen.getByRole('button', { name: /Backup/ }));
    fireEvent.click(screen.getByRole('button', { name: /AI Agents/ }));
    expect(onNavigate.mock.calls.map((c) => c[0])).toEqual(['wallet', 'security', 'security', 'agents']);
    fireEvent.click(screen.getByRole('button', { name: /Diagnostics/ }));
    expect(nav.navigateSettings).toHaveBeenCalledWith('diagnostics');

    fireEvent.click(screen.getByRole('button', { name: 'Rose accent' }));
    expect(settingsStore.getState().theme).toBe('rose');
    expect(screen.getByRole('button', { name: 'Rose accent' })).toHaveAttribute('aria-pressed', 'true');

    act(() => authStore.setState({ walletAddress: null, userName: null }));
    expect(screen.getByTestId('status-Wallet')).toHaveTextContent('Not connected');
    expect(screen.getByTestId('profile-card')).toHaveTextContent('@Anonymous');
    expect(screen.getByText('Connect or create wallet')).toBeInTheDocument();
    // The file's first render and a dozen role queries over the whole screen: about a second
    // on an idle machine, more than the file's 15 s while the machine builds.
  }, 60_000);

  it.each([
    ['connected', 'Connected', 'var(--vk-good)'],
    ['connecting', 'Connecting…', 'var(--vk-accent)'],
    ['reconnecting', 'Reconnecting…', 'var(--vk-warn)'],
    ['disconnected', 'Offline', 'var(--vk-bad)'],
    ['anything', 'Offline', 'var(--vk-bad)'],
  ])('relay %s reads %s', (status, value, colour) => {
    expect(relayStatusView(status)).toEqual({ value, colour });
  });
});

describe('relay failure', () => {
  it('reads why the relay could not be reached until a socket opens', () => {
    relayStore.setState({ status: 'reconnecting', failure: 'Relay refused the connection: The operation is insecure.' });
    open();
    expect(screen.getByTestId('relay-failure')).toHaveTextContent('Relay refused the connection: The operation is insecure.');
    act(() => relayStore.setState({ status: 'connected' }));
    expect(screen.queryByTestId('relay-failure')).toBeNull();
  });
});

describe('relay test', () => {
  async function runTest(typed: string) {
    open();
    fireEvent.change(relayField(), { target: { value: typed } });
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Test Connection' }));
    });
  }

  it.each([
    ['open', 'ws://127.0.0.1:8787', 'ws://127.0.0.1:8787/ws?probe=1', 'Reachable', 'vk-result--good'],
    ['error', 'ws://127.0.0.1:8787', 'ws://127.0.0.1:8787/ws?probe=1', 'Could not connect', 'vk-result--bad'],
    ['open', '  https://relay.example.org  ', 'wss://relay.example.org/ws?probe=1', 'Reachable', 'vk-result--good'],
    ['open', 'wss://relay.example.org//', 'wss://relay.example.org/ws?probe=1', 'Reachable', 'vk-result--good'],
  ] as const)('%s socket for %j probes %s: %s', async (behaviour, typed, probed, text, tone) => {
    socketBehaviour = behaviour;
    await runTest(typed);
    expect(await screen.findByText(text)).toHaveClass(tone);
    expect(opened).toEqual([probed]);
    expect(settingsStore.getState().relayServerUrl).toBeNull();
  });

  it('gives up after 5 s and reads "Testing..." meanwhile', async () => {
    vi.useFakeTimers();
    socketBehaviour = 'hang';
    await runTest('ws://127.0.0.1:1');
    expect(screen.getByRole('button', { name: 'Testing...' })).toBeDisabled();
    await act(async () => vi.advanceTimersByTimeAsync(4_999));
    expect(resultLine()).toBeNull();
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(resultLine()).toHaveTextContent('Timed out after 5s');
    expect(screen.getByRole('button', { name: 'Test Connection' })).toBeEnabled();
  });

  // Test and Save judge a URL by the same rule, so they never disagree about one.
  it.each([
    ['127.0.0.1:8787', 'Not a relay URL.'],
    ['not a url', 'Not a relay URL.'],
    ['ws://relay.example.org', 'Use wss:// for a relay on another machine.'],
  ])('refuses %j before any socket, as Save does', async (typed, text) => {
    socketBehaviour = 'open';
    await runTest(typed);
    expect(await screen.findByText(text)).toHaveClass('vk-result--bad');
    expect(opened).toEqual([]);
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    expect(resultLine()).toHaveTextContent(text);
  });

  it("shows the socket's own message when the page refuses the socket", async () => {
    socketBehaviour = 'throw';
    await runTest('ws://127.0.0.1:8787');
    expect(await screen.findByText('The operation is insecure.')).toHaveClass('vk-result--bad');
  });

  it('is off for a blank field', () => {
    open();
    fireEvent.change(relayField(), { target: { value: '   ' } });
    expect(screen.getByRole('button', { name: 'Test Connection' })).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Save' })).toBeDisabled();
  });
});

describe('relay save', () => {
  it('stays off for the current URL, also padded with blanks', () => {
    open();
    const save = screen.getByRole('button', { name: 'Save' });
    expect(relayField()).toHaveValue(DEFAULT_RELAY_URL);
    expect(save).toBeDisabled();
    fireEvent.change(relayField(), { target: { value: `  ${DEFAULT_RELAY_URL} ` } });
    expect(save).toBeDisabled();
    fireEvent.change(relayField(), { target: { value: 'ws://127.0.0.1:9000' } });
    expect(save).toBeEnabled();
    fireEvent.click(save);
    expect(resultLine()).toHaveTextContent('Saved. Reconnecting...');
    expect(settingsStore.getState().relayServerUrl).toBe('ws://127.0.0.1:9000');
    expect(save).toBeDisabled();
  });

  it.each([
    // status, failure, the line after Save, its tone
    ['connecting', null, 'Saved. Reconnecting...', 'vk-result--good'],
    ['connected', null, 'Saved. Connected.', 'vk-result--good'],
    ['disconnected', 'Could not sign in to the relay: the relay at http://127.0.0.1:9000 did not answer. Trying again…', 'Saved. Not connected.', 'vk-result--warn'],
    ['reconnecting', 'Could not connect to the relay.', 'Saved. Not connected.', 'vk-result--warn'],
  ])('after Save, a session %s with failure %j reads %j', (status, failure, line, tone) => {
    open();
    fireEvent.change(relayField(), { target: { value: 'ws://127.0.0.1:9000' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    act(() => relayStore.setState({ status, failure }));
    expect(resultLine()).toHaveTextContent(line);
    expect(resultLine()).toHaveClass(tone);
    if (failure) expect(screen.getByTestId('relay-failure')).toHaveTextContent(failure);
  });

  const NOT = 'Not a relay URL.';
  const PLAIN = 'Use wss:// for a relay on another machine.';
  const WINDOW = 'This window reaches a relay on this machine as 127.0.0.1 or localhost.';
  it.each([
    ['relay.example.org', false, NOT],
    ['ftp://relay.example.org', false, NOT],
    ['ws://', false, NOT],
    ['ws://relay.example.org', false, PLAIN],
    ['http://192.168.1.20:8787', false, PLAIN],
    ['wss://relay.example.org', false, null],
    ['ws://127.0.0.1:8787', false, null],
    ['http://localhost:8787', false, null],
    ['ws://[::1]:8787', false, null],
    // The window's policy admits a relay anywhere over wss, and plain ones at these two names.
    ['wss://relay.example.org', true, null],
    ['wss://relay.example.org:8443', true, null],
    ['wss://127.0.0.1:8443', true, null],
    ['ws://[::1]:8787', true, WINDOW],
    ['http://relay.localhost:8787', true, WINDOW],
    ['ws://127.0.0.1:8787', true, null],
    ['http://localhost:8787', true, null],
    [`${DEFAULT_RELAY_URL}/`, true, null],
  ])('%s (desktop %s) -> %s', (url, desktop, text) => {
    expect(relayUrlRefusal(url, desktop)).toBe(text);
  });

  it('stores nothing it refuses, and says why on the result line', () => {
    open();
    fireEvent.change(relayField(), { target: { value: 'ws://relay.example.org' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    expect(resultLine()).toHaveTextContent(PLAIN);
    expect(resultLine()).toHaveClass('vk-result--bad');
    expect(settingsStore.getState().relayServerUrl).toBeNull();
  });

  it('keeps the token at the same relay and drops it for another one', () => {
    settingsStore.setState({ relayServerUrl: 'ws://127.0.0.1:9000' });
    authStore.setState({ relayToken: 'tok', sessionExpiry: 1 });
    expect(saveRelayUrl('ws://127.0.0.1:9000/')).toEqual({ ok: true, text: 'Saved. Reconnecting...' });
    expect(authStore.getState().relayToken).toBe('tok');
    saveRelayUrl('http://127.0.0.1:9001');
    expect(settingsStore.getState().relayServerUrl).toBe('http://127.0.0.1:9001');
    expect(authStore.getState()).toMatchObject({ relayToken: null, sessionExpiry: null });
  });
});

describe('wipe', () => {
  function seedPage() {
    localStorage.setItem('vesk-chats', '{}');
    localStorage.setItem('vesk-widgets', '{}');
    localStorage.setItem('vesk_device_alias', 'desk');
    localStorage.setItem('vesk_remember_alias', 'true');
    localStorage.setItem('other-app', 'kept');
    settingsStore.setState({ theme: 'rose', relayServerUrl: 'ws://127.0.0.1:1' });
    widgetStore.setState({ installedWidgets: ['clock'] });
  }
  const wipeFromDialog = async () => {
    fireEvent.click(screen.getByRole('button', { name: /Wipe Device/ }));
    const dialog = screen.getByRole('dialog', { name: 'Wipe all data?' });
    expect(dialog).toHaveTextContent(WIPE_DELETES);
    expect(dialog).toHaveTextContent('are kept in ~/.vesk-v2/backups, but the key that opens them is deleted');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Wipe' }));
  };

  it('erases the back end first, then every store and key of the page, and signs out', async () => {
    const deleted: string[] = [];
    vi.stubGlobal('indexedDB', { deleteDatabase: (name: string) => deleted.push(name) });
    const shell = installFakeShell({ wipe_local_data: { value: true }, delete_wallet_key: { value: true } });
    seedPage();
    open();
    await wipeFromDialog();
    await waitFor(() => expect(authStore.getState().flowState).toBe('welcome'));
    expect(shell.calls.map((c) => c.cmd)).toEqual(['wipe_local_data', 'delete_wallet_key']);
    expect(settingsStore.getState()).toMatchObject({ theme: 'emerald', relayServerUrl: null });
    expect(widgetStore.getState().installedWidgets).toEqual([]);
    expect(authStore.getState().walletAddress).toBeNull();
    expect(Object.keys(localStorage)).toEqual(['other-app']);
    expect(deleted).toEqual(['vesk-voice-memos']);
  });

  it.each([
    ['wipe_local_data', ['wipe_local_data']],
    ['delete_wallet_key', ['wipe_local_data', 'delete_wallet_key']],
  ])('stops when %s fails, with an error toast and nothing of the page cleared', async (failing, expected) => {
    const shell = installFakeShell({
      wipe_local_data: failing === 'wipe_local_data' ? { error: 'Permission denied' } : { value: true },
      delete_wallet_key: failing === 'delete_wallet_key' ? { error: 'Permission denied' } : { value: true },
    });
    seedPage();
    open();
    await wipeFromDialog();
    expect(await screen.findByText('Wipe failed: Permission denied')).toBeInTheDocument();
    expect(shell.calls.map((c) => c.cmd)).toEqual(expected);
    expect(authStore.getState()).toMatchObject({ flowState: 'authenticated', walletAddress: WALLET });
    expect(settingsStore.getState().theme).toBe('rose');
    expect(localStorage.getItem('vesk_device_alias')).toBe('desk');
  });

  it('cancels with the button, a click outside and Escape', () => {
    const shell = installFakeShell({});
    open();
    const row = screen.getByRole('button', { name: /Wipe Device/ });
    fireEvent.click(row);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    fireEvent.click(row);
    fireEvent.click(document.querySelector('.vk-dialog-backdrop')!);
    fireEvent.click(row);
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(shell.calls).toEqual([]);
  });
});
