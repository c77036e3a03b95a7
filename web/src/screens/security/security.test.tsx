import { act, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { authStore, settingsStore } from '../../stores';
import { initialAuthFields } from '../../stores/authStore';
import { initialSettingsFields } from '../../stores/settingsStore';
import { makePinHash, pinMatches } from '../../stores/pinDigest';
import { installFakeShell, type FakeAnswer } from '../../test/fakeShell';
import { renderScreen } from '../../test/renderScreen';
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
  async function type(label: string, digits: string, settleMs = 300) {
    const input = screen.getByLabelText(label);
    for (const d of digits) fireEvent.keyDown(input, { key: d });
    await act(async () => vi.advanceTimersByTimeAsync(settleMs));
  }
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
    expect(screen.getByTestId('pin-boxes')).toHaveAttribute('data-filled', '0');
    await type('Enter current PIN', '2222');
    await type('Enter current PIN', '3333');
    expect(errorLine()).toHaveTextContent('Locked out. Try again in 30s.');
    await type('Enter current PIN', '1234');
    expect(shell.callsOf('verify_pin')).toHaveLength(3);
    expect(screen.getByLabelText('Enter current PIN')).toBeInTheDocument();
  });

  it('clears a confirmation that differs after 800 ms and keeps the new PIN for a second try', async () => {
    const { shell } = open({ verify_pin: verifyPin, bootstrap_app: { value: {} } });
    fireEvent.click(screen.getByRole('button', { name: /Change PIN/ }));
    await type('Enter current PIN', '1234');
    await type('Enter new PIN', '5678');
    await type('Confirm new PIN', '5679');
    expect(errorLine()).toHaveTextContent('PINs do not match');
    expect(screen.getByTestId('pin-boxes')).toHaveAttribute('data-filled', '4');
    await act(async () => vi.advanceTimersByTimeAsync(800));
    expect(screen.getByTestId('pin-boxes')).toHaveAttribute('data-filled', '0');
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

  it('takes digits and Backspace only, and Cancel forgets everything', async () => {
    const { shell } = open({ verify_pin: verifyPin });
    fireEvent.click(screen.getByRole('button', { name: /Change PIN/ }));
    const input = screen.getByLabelText('Enter current PIN');
    for (const key of ['1', 'a', '2', 'Enter', '3', 'Backspace']) fireEvent.keyDown(input, { key });
    expect(screen.getByTestId('pin-boxes')).toHaveAttribute('data-filled', '2');
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    fireEvent.click(screen.getByRole('button', { name: /Change PIN/ }));
    expect(screen.getByTestId('pin-boxes')).toHaveAttribute('data-filled', '0');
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

  it('exports and restores through the back end', async () => {
    const { shell } = open({
      export_encrypted_backup: { value: { backupDir: '/h/.vesk-v2/backups/backup-1', dbFile: 'x', auditFile: 'y' } },
      restore_encrypted_backup: { value: true },
    });
    fireEvent.click(screen.getByRole('button', { name: 'Export Backup' }));
    expect(await screen.findByText('Backup saved to /h/.vesk-v2/backups/backup-1')).toHaveClass('vk-result--good');
    const restore = screen.getByRole('button', { name: 'Restore' });
    expect(restore).toBeDisabled();
    fireEvent.change(screen.getByRole('textbox', { name: 'Backup folder' }), { target: { value: ' /h/.vesk-v2/backups/backup-1 ' } });
    fireEvent.click(restore);
    expect(await screen.findByText('Restored from /h/.vesk-v2/backups/backup-1')).toBeInTheDocument();
    expect(shell.callsOf('restore_encrypted_backup')).toEqual([{ backupDir: '/h/.vesk-v2/backups/backup-1' }]);
    expect(screen.getByText(/Chats kept in this window are not in it/)).toBeInTheDocument();
  });

  it('shows the back end\'s refusal, e.g. while it is locked', async () => {
    open({ export_encrypted_backup: { error: 'App is locked' }, restore_encrypted_backup: { error: 'Backup folder must contain vesk.db and audit.log' } });
    fireEvent.click(screen.getByRole('button', { name: 'Export Backup' }));
    expect(await screen.findByText('App is locked')).toHaveClass('vk-result--bad');
    fireEvent.change(screen.getByRole('textbox', { name: 'Backup folder' }), { target: { value: '/tmp' } });
    fireEvent.click(screen.getByRole('button', { name: 'Restore' }));
    expect(await screen.findByText('Backup folder must contain vesk.db and audit.log')).toBe(result());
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
