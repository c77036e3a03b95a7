import { act, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { App } from '../App';
import { relayClient } from '../relay/liveSession';
import { authStore, chatStore, relayStore, settingsStore } from '../stores';
import { initialAuthFields } from '../stores/authStore';
import { initialSettingsFields } from '../stores/settingsStore';
import { AutoLock, USER_INPUT_EVENTS } from './AutoLock';

// The frame's screens as stand-ins; the relay session is the real one.
vi.mock('../frame/screens', async (importOriginal) => {
  const { createElement } = await import('react');
  const { RelayBootstrap } = await import('./RelayBootstrap');
  const actual = await importOriginal<Record<string, unknown>>();
  const stub = (name: string) => () => createElement('div', { 'data-stub': name }, name);
  return Object.fromEntries(
    Object.keys(actual).map((name) => [name, name === 'RelayBootstrap' ? RelayBootstrap : name === 'DevSeeder' ? null : stub(name)]),
  );
});

const DEVICE = '0f8fad5b-d9cb-469f-a165-70867728950e';

function signedIn(minutes: number) {
  authStore.setState({ ...initialAuthFields(), flowState: 'authenticated', userName: 'Ada' });
  settingsStore.setState({ ...initialSettingsFields(), autoLockMinutes: minutes });
}

afterEach(() => {
  vi.useRealTimers();
  relayStore.setState({ status: 'disconnected', failure: null });
});

describe('auto-lock', () => {
  it.each([
    [15, 900_000],
    [1, 60_000],
    [0, null],
    [-5, null],
    [999, null],
    [1_200, null],
  ])('of %i minutes locks after %s ms without input', (minutes, lockAt) => {
    vi.useFakeTimers();
    signedIn(minutes);
    render(<AutoLock />);
    if (lockAt === null) {
      act(() => vi.advanceTimersByTime(24 * 3_600_000));
      expect(authStore.getState().flowState).toBe('authenticated');
      return;
    }
    act(() => vi.advanceTimersByTime(lockAt - 1));
    expect(authStore.getState().locked).toBe(false);
    act(() => vi.advanceTimersByTime(1));
    expect(authStore.getState()).toMatchObject({ locked: true, flowState: 'login', relayToken: null });
  });

  it.each(USER_INPUT_EVENTS)('counts the idle time from the last %s in the window', (type) => {
    vi.useFakeTimers();
    signedIn(1);
    render(<AutoLock />);
    // Busy for ten minutes, an input every 50 s: never locked.
    for (let i = 0; i < 12; i += 1) {
      act(() => vi.advanceTimersByTime(50_000));
      document.body.dispatchEvent(new Event(type, { bubbles: true }));
    }
    expect(authStore.getState().locked).toBe(false);
    // Then left alone: locked one minute after the last input, not before.
    act(() => vi.advanceTimersByTime(59_999));
    expect(authStore.getState().locked).toBe(false);
    act(() => vi.advanceTimersByTime(1));
    expect(authStore.getState()).toMatchObject({ locked: true, flowState: 'login' });
  });

  it('keeps the draft typed before it locked, and counts afresh after the next unlock', () => {
    vi.useFakeTimers();
    signedIn(5);
    chatStore.getState().setDraft('chat-1', 'half a sentence');
    render(<AutoLock />);
    act(() => vi.advanceTimersByTime(300_000));
    expect(authStore.getState().flowState).toBe('login');
    expect(chatStore.getState().drafts['chat-1']).toBe('half a sentence');

    act(() => authStore.setState({ locked: false, flowState: 'authenticated' }));
    act(() => vi.advanceTimersByTime(299_999));
    expect(authStore.getState().flowState).toBe('authenticated');
    act(() => vi.advanceTimersByTime(1));
    expect(authStore.getState().flowState).toBe('login');
    chatStore.getState().clearDraft('chat-1');
  });

  it('still locks on time in the app while the relay client throws, and the app stays usable', async () => {
    vi.useFakeTimers();
    const connect = vi.spyOn(relayClient, 'connect').mockImplementation(() => {
      throw new DOMException('The operation is insecure.', 'SecurityError');
    });
    signedIn(1);
    authStore.setState({ walletAddress: '0x52908400098527886e0f7030069857d2e4169ee7', relayToken: 'tok', deviceId: DEVICE });
    render(<App />);
    await act(async () => vi.advanceTimersByTimeAsync(1_000)); // the relay session's module loads
    expect(connect).toHaveBeenCalled();
    expect(relayStore.getState().failure).toBe('Relay session failed: The operation is insecure.');
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByRole('navigation', { name: 'Primary' })).toBeInTheDocument();
    await act(async () => vi.advanceTimersByTimeAsync(58_999));
    expect(authStore.getState().locked).toBe(false);
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(authStore.getState()).toMatchObject({ locked: true, flowState: 'login' });
  });
});
