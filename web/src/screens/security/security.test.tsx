import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { authStore, settingsStore } from '../../stores';
import { initialAuthFields } from '../../stores/authStore';
import { initialSettingsFields } from '../../stores/settingsStore';
import { makePinHash, pinMatches } from '../../stores/pinDigest';
import { installFakeShell, type FakeAnswer } from '../../test/fakeShell';
import { renderScreen } from '../../test/renderScreen';
import { FALLBACK_TEXTS } from '../../bridge/webFallback';
import { LoginScreen } from '../login/LoginScreen';
import { BACKUP_HOLDS, restoredText } from './BackupSection';
import { SecurityScreen } from './SecurityScreen';
import { securityScore } from './SecurityScore';

vi.setConfig({ testTimeout: 15_000 });

beforeEach(() => {
  authStore.setState({ ...initialAuthFields(), flowState: 'authenticated', userName: 'Ada', deviceAlias: 'desk', pinHash: makePinHash('1234') });
  settingsStore.setState(initialSettingsFields());
});
afterEach(() => vi.useRealTimers());

function open(table: Record<string, FakeAnswer> = {}) {
  const shell = installFakeShell(table);
  const onNavigate = vi.fn();
  renderScreen(<SecurityScreen onNavigate={onNavigate} />);
  return { shell, onNavigate };
}

describe('security score', () => {
  it.each([
    [true, 15, true, 75, 'Strong'],
    [true, 999, false, 25, 'Fair'],
    [true, 5, false, 50, 'Good'],
    [false, 999, false, 0, 'Weak'],
  ])('PIN %s, auto-lock %s, biometrics %s: %s %s', (pin, minutes, bio, score, label) => {
    expect(securityScore(pin, minutes, bio)).toMatchObject({ score, label });
  });

  it('follows the biometric switch and the auto-lock choice', () => {
    open();
    expect(screen.getByTestId('security-score')).toHaveTextContent('50Good');
    fireEvent.click(screen.getByRole('switch', { name: 'Face ID / Touch ID' }));
    expect(authStore.getState().biometricEnabled).toBe(true);
    expect(screen.getByRole('switch', { name: 'Face ID / Touch ID' })).toHaveAttribute('aria-checked', 'true');
    expect(screen.getByRole('combobox', { name: 'Auto-lock timeout' })).toHaveValue('15');
    expect(screen.getByTestId('security-score')).toHaveTextContent('75Strong');
    expect(screen.getByText('Security score — 75/100')).toBeInTheDocument();
    fireEvent.change(screen.getByRole('combobox', { name: 'Auto-lock timeout' }), { target: { value: '999' } });
    expect(settingsStore.getState().autoLockMinutes).toBe(999);
    expect(screen.getByTestId('security-score')).toHaveTextContent('50Good');
  });
});

describe('PIN change', () => {
  const verifyPin: FakeAnswer = (args) => args.pin === '1234';
  /** Types `digits` on the keyboard into the step titled `title` and ends the entry with Enter. */
  async function type(title: string, digits: string) {
    expect(within(screen.getByTestId('change-pin')).getByText(title)).toBeInTheDocument();
    for (const key of [...digits, 'Enter']) fireEvent.keyDown(window, { key });
    await act(async () => vi.advanceTimersByTimeAsync(0));
  }
  const filled = () => screen.getByTestId('pin-dots').dataset.filled;
  const errorLine = () => within(screen.getByTestId('change-pin')).queryByRole('alert');

  beforeEach(() => vi.useFakeTimers());

  it('checks the current PIN, then replaces it in the back end and the auth store', async () => {
    const { shell } = open({ verify_pin: verifyPin, bootstrap_app: { value: { userId: 'u', username: 'desk', deviceId: 'd' } } });
    fireEvent.click(screen.getByRole('button', { name: /Change PIN/ }));
    await type('Enter current PIN', '1234');
    await type('Enter new PIN', '975310');
    await type('Confirm new PIN', '975310');
    expect(shell.callsOf('verify_pin')).toEqual([{ pin: '1234' }]);
    expect(shell.callsOf('bootstrap_app')).toEqual([{ username: 'desk', pin: '975310', deviceName: 'vesk-desktop' }]);
    expect(pinMatches(authStore.getState().pinHash, '975310')).toBe(true);
    await act(async () => vi.advanceTimersByTimeAsync(500));
    expect(screen.getByRole('button', { name: /Change PIN/ })).toBeInTheDocument();
  });

  it('counts a wrong current PIN toward the lock-out, and then refuses entries', async () => {
    const { shell } = open({ verify_pin: verifyPin });
    fireEvent.click(screen.getByRole('button', { name: /Change PIN/ }));
    await type('Enter current PIN', '1111');
    expect(errorLine()).toHaveTextContent('Wrong PIN. 2 attempts remaining.');
    expect(authStore.getState().pinAttempts).toBe(1);
    expect(filled()).toBe('0');
    await type('Enter current PIN', '2222');
    await type('Enter current PIN', '3333');
    expect(errorLine()).toHaveTextContent('Locked out. Try again in 30s.');
    await type('Enter current PIN', '1234');
    expect(shell.callsOf('verify_pin')).toHaveLength(3);
    expect(screen.getByText('Enter current PIN')).toBeInTheDocument();
  });

  it('clears a confirmation that differs after 800 ms and keeps the new PIN for a second try', async () => {
    const { shell } = open({ verify_pin: verifyPin, bootstrap_app: { value: {} } });
    fireEvent.click(screen.getByRole('button', { name: /Change PIN/ }));
    await type('Enter current PIN', '1234');
    await type('Enter new PIN', '5678');
    await type('Confirm new PIN', '5679');
    expect(errorLine()).toHaveTextContent('PINs do not match');
    expect(filled()).toBe('4');
    await act(async () => vi.advanceTimersByTimeAsync(800));
    expect(filled()).toBe('0');
    await type('Confirm new PIN', '5678');
    expect(shell.callsOf('bootstrap_app')).toEqual([{ username: 'desk', pin: '5678', deviceName: 'vesk-desktop' }]);
  });

  it('shows a failing back end on the error line and keeps the old PIN', async () => {
    const before = authStore.getState().pinHash;
    open({ verify_pin: verifyPin, bootstrap_app: { error: 'database is locked' } });
    fireEvent.click(screen.getByRole('button', { name: /Change PIN/ }));
    await type('Enter current PIN', '1234');
    await type('Enter new PIN', '5678');
    await type('Confirm new PIN', '5678');
    expect(errorLine()).toHaveTextContent('database is locked');
    expect(authStore.getState().pinHash).toBe(before);
  });

  it('takes digits, Backspace and the keypad; leaves other fields their keys; Cancel forgets everything', async () => {
    const { shell } = open({ verify_pin: verifyPin });
    fireEvent.click(screen.getByRole('button', { name: /Change PIN/ }));
    expect(document.activeElement).toBe(screen.getByRole('group', { name: 'PIN keypad' }));
    for (const key of ['1', 'a', '2', 'Enter', '3', 'Backspace']) fireEvent.keyDown(window, { key });
    expect(filled()).toBe('2');
    fireEvent.keyDown(screen.getByRole('textbox', { name: 'Backup folder' }), { key: '7' });
    fireEvent.click(screen.getByRole('button', { name: '9' }));
    expect(filled()).toBe('3');
    expect(shell.calls).toEqual([]);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    fireEvent.click(screen.getByRole('button', { name: /Change PIN/ }));
    expect(filled()).toBe('0');
    expect(shell.calls).toEqual([]);
  });
});

describe('sessions', () => {
  it('revokes a session on screen until the screen opens again', () => {
    open();
    const names = () => screen.getAllByTestId('session').map((s) => s.querySelector('.vk-set-row__title')!.textContent);
    expect(names()).toEqual(['MacBook Pro (this device)', 'iPhone 15', 'iPad Air']);
    expect(screen.getAllByRole('button', { name: 'Revoke' })).toHaveLength(2);
    fireEvent.click(screen.getAllByRole('button', { name: 'Revoke' })[0]);
    const dialog = screen.getByRole('dialog', { name: 'End session?' });
    expect(dialog).toHaveTextContent('End session on iPhone 15?');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Revoke' }));
    expect(names()).toEqual(['MacBook Pro (this device)', 'iPad Air']);
  });
});

describe('backup', () => {
  const result = () => screen.getByTestId('backup-result');
  const typeFolder = (value: string) => fireEvent.change(screen.getByRole('textbox', { name: 'Backup folder' }), { target: { value } });

  it('exports, and restores only once the user agrees to what it replaces', async () => {
    const { shell } = open({
      export_encrypted_backup: { value: { backupDir: '/h/.vesk-v2/backups/backup-1', dbFile: 'x', auditFile: 'y' } },
      restore_encrypted_backup: { value: true },
    });
    fireEvent.click(screen.getByRole('button', { name: 'Export Backup' }));
    expect(await screen.findByText('Backup saved to /h/.vesk-v2/backups/backup-1')).toHaveClass('vk-result--good');
    const restore = screen.getByRole('button', { name: 'Restore' });
    expect(restore).toBeDisabled();
    typeFolder(' /h/.vesk-v2/backups/backup-1 ');

    fireEvent.click(restore);
    const dialog = screen.getByRole('dialog', { name: 'Restore this backup?' });
    for (const part of ['all its chats and messages', 'the records of its keys', 'the PIN', 'as it was when the backup was made', '/h/.vesk-v2/backups/backup-1']) {
      expect(dialog).toHaveTextContent(part);
    }
    fireEvent.click(within(dialog).getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(shell.callsOf('restore_encrypted_backup')).toEqual([]);

    fireEvent.click(restore);
    fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Replace with backup' }));
    expect(await screen.findByText(restoredText('/h/.vesk-v2/backups/backup-1'))).toHaveClass('vk-result--good');
    expect(result()).toHaveTextContent('The PIN that was set when this backup was made now opens the app');
    expect(shell.callsOf('restore_encrypted_backup')).toEqual([{ backupDir: '/h/.vesk-v2/backups/backup-1' }]);
    expect(screen.getByText(BACKUP_HOLDS)).toHaveTextContent('It holds no keys: to be restored it needs this device’s key');
  });

  it('after a restore the backup\'s PIN opens the app, no wrong entry counted, and the kept digest follows it', async () => {
    // The store now holds 1234's digest; the back end took back 2580 with the backup.
    const backEndPin = { value: '1234' };
    installFakeShell({ restore_encrypted_backup: () => ((backEndPin.value = '2580'), true), verify_pin: (a) => a.pin === backEndPin.value });
    const view = renderScreen(<SecurityScreen onNavigate={vi.fn()} />);
    typeFolder('/b/backup-1');
    fireEvent.click(screen.getByRole('button', { name: 'Restore' }));
    fireEvent.click(screen.getByRole('button', { name: 'Replace with backup' }));
    await screen.findByText(restoredText('/b/backup-1'));
    view.unmount();

    act(() => authStore.getState().lock());
    render(<LoginScreen />);
    for (const key of [...'2580', 'Enter']) fireEvent.keyDown(window, { key });
    await waitFor(() => expect(authStore.getState().flowState).toBe('authenticated'));
    expect(authStore.getState().pinAttempts).toBe(0);
    expect(pinMatches(authStore.getState().pinHash, '2580')).toBe(true);
    expect(pinMatches(authStore.getState().pinHash, '1234')).toBe(false);
  });

  it('shows the back end\'s refusal, e.g. while it is locked', async () => {
    open({ export_encrypted_backup: { error: 'App is locked' }, restore_encrypted_backup: { error: 'Backup folder must contain vesk.db and audit.log' } });
    fireEvent.click(screen.getByRole('button', { name: 'Export Backup' }));
    expect(await screen.findByText('App is locked')).toHaveClass('vk-result--bad');
    typeFolder('/tmp');
    fireEvent.click(screen.getByRole('button', { name: 'Restore' }));
    fireEvent.click(screen.getByRole('button', { name: 'Replace with backup' }));
    expect(await screen.findByText('Backup folder must contain vesk.db and audit.log')).toBe(result());
  });

  it('in a plain browser says that backups need the desktop app and claims nothing done', async () => {
    delete (window as { __VESK_SHELL__?: unknown }).__VESK_SHELL__;
    renderScreen(<SecurityScreen onNavigate={vi.fn()} />);
    fireEvent.click(screen.getByRole('button', { name: 'Export Backup' }));
    expect(await screen.findByText(FALLBACK_TEXTS.backups)).toHaveClass('vk-result--bad');
    typeFolder('/definitely/not/a/backup');
    fireEvent.click(screen.getByRole('button', { name: 'Restore' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    await waitFor(() => expect(result()).toHaveTextContent(FALLBACK_TEXTS.backups));
    expect(result()).toHaveClass('vk-result--bad');
    expect(document.body).not.toHaveTextContent(/Backup saved to|Restored from/);
  });
});

describe('navigation', () => {
  it('goes back to the settings home and opens the wipe dialog from its row', () => {
    const { onNavigate } = open();
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    expect(onNavigate).toHaveBeenCalledWith('settings-home');
    fireEvent.click(screen.getByRole('button', { name: /Wipe Device/ }));
    expect(screen.getByRole('dialog', { name: 'Wipe all data?' })).toBeInTheDocument();
  });
});
