import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NavContext, initialNav, type Nav } from '../../frame/nav';
import { authStore, chatStore, relayStore } from '../../stores';
import { DiagnosticsScreen } from './DiagnosticsScreen';
import { shortenMiddle } from './snapshot';

const nav = (): Nav => ({ ...initialNav(), navigate: vi.fn(), navigateChat: vi.fn(), navigateHub: vi.fn(), navigateSettings: vi.fn() });

function open(n = nav()) {
  render(
    <NavContext.Provider value={n}>
      <DiagnosticsScreen />
    </NavContext.Provider>,
  );
  return n;
}

const errorsOf = (n: number) => Array.from({ length: n }, (_, i) => ({ screen: `S${i}`, message: `boom ${i}`, stack: `at ${i}`, time: 1_000 * i }));

beforeEach(() => {
  authStore.setState({ relayToken: 'secret-token', pinHash: 'salt:digest', walletAddress: '0x52908400098527886E0F7030069857D2E4169EE7', userName: 'Ada' });
  chatStore.setState({ chats: [], currentChatId: null, messages: {}, typingByChatId: {} });
  relayStore.setState({ status: 'reconnecting', serverUrl: 'wss://relay.test', deviceId: '11111111-2222-4333-8444-555555555555' });
});
afterEach(() => {
  delete window.__veskErrors;
  vi.useRealTimers();
});

describe('shortenMiddle', () => {
  it.each([
    [null, '—'], ['', '—'], ['a'.repeat(17), 'a'.repeat(17)], ['abcdefgh' + 'x'.repeat(4) + '123456', 'abcdefgh…123456'],
  ])('%s gives %s', (text, shown) => expect(shortenMiddle(text, 8, 6)).toBe(shown));
});

describe('DiagnosticsScreen', () => {
  it('counts no errors without a note, and shows the newest 10 of 12 with one', () => {
    open();
    expect(screen.getByText('Captured (0)')).toBeInTheDocument();
    expect(screen.queryByText(/showing last/)).toBeNull();
    expect(screen.getByText('No errors captured this session.')).toBeInTheDocument();
  });

  it('shows the newest 10 of 12 captured errors, each opening its stack', () => {
    window.__veskErrors = errorsOf(12);
    open();
    expect(screen.getByText('Captured (12)')).toBeInTheDocument();
    expect(screen.getByText('showing last 10')).toBeInTheDocument();
    const messages = screen.getAllByText(/^boom /).map((e) => e.textContent);
    expect(messages).toEqual(['boom 11', 'boom 10', 'boom 9', 'boom 8', 'boom 7', 'boom 6', 'boom 5', 'boom 4', 'boom 3', 'boom 2']);
    expect(screen.queryByText('at 11')).toBeNull();
    fireEvent.click(screen.getByText('boom 11'));
    expect(screen.getByText('at 11')).toBeInTheDocument();
  });

  it('copies the snapshot in key order without the token or PIN digest, then says so', async () => {
    vi.useFakeTimers();
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    window.__veskErrors = errorsOf(1);
    open();
    await act(async () => fireEvent.click(screen.getByRole('button', { name: /Copy Diagnostics/ })));
    expect(screen.getByText('Copied!')).toBeInTheDocument();
    const text = writeText.mock.calls[0][0] as string;
    expect(text).not.toContain('secret-token');
    expect(text).not.toContain('digest');
    const snap = JSON.parse(text);
    expect(Object.keys(snap)).toEqual(['timestamp', 'app', 'relay', 'auth', 'chat', 'widgets', 'settings', 'errors']);
    expect(Object.keys(snap.relay)).toEqual(['status', 'serverUrl', 'deviceId', 'syncCursor', 'latencyMs', 'lastPingAt', 'failureCount']);
    expect(snap.auth.walletAddress).toBe('0x529084…169EE7');
    expect(snap.app).toMatchObject({ version: '0.1.0', buildTime: '2026-04-08' });
    expect(snap.errors).toEqual([{ screen: 'S0', message: 'boom 0', stack: 'at 0', time: 0 }]);
    expect(text).toBe(JSON.stringify(snap, null, 2));
    act(() => vi.advanceTimersByTime(1_500));
    expect(screen.getByText('Copy Diagnostics')).toBeInTheDocument();

    writeText.mockRejectedValueOnce(new Error('denied'));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: /Copy Diagnostics/ })));
    expect(screen.getByText('Copy failed')).toBeInTheDocument();
    Object.defineProperty(navigator, 'clipboard', { value: undefined, configurable: true });
  });

  it('colours the relay status and goes back to the settings home', () => {
    const n = open();
    expect(screen.getByText('reconnecting')).toHaveClass('vk-dg--warn');
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    expect(n.navigateSettings).toHaveBeenCalledWith('home');
  });
});
