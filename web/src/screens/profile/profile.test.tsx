import { fireEvent, screen } from '@testing-library/react';
import { act } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { authStore } from '../../stores';
import { initialAuthFields } from '../../stores/authStore';
import { renderScreen } from '../../test/renderScreen';
import { ProfileScreen } from './ProfileScreen';
import { suggestQivName } from './suggestQivName';

beforeEach(() => {
  authStore.setState({ ...initialAuthFields(), flowState: 'authenticated', userName: 'Night Owl', userAvatar: 'data:image/png;base64,AA==' });
});

describe('suggestQivName', () => {
  it.each([
    ['Night Owl', 'night-owl.qiv'],
    ['@Kestrel', 'kestrel.qiv'],
    ['  Zoë & Co.qiv ', 'zo-co.qiv'],
    ['--a__b--', 'a-b.qiv'],
    ['Xy', null],
    ['', null],
    ['!!!', null],
    ['a'.repeat(40), `${'a'.repeat(32)}.qiv`],
    [`${'a'.repeat(31)} b`, `${'a'.repeat(31)}.qiv`], // cut to 32 leaves a trailing "-"
  ])('%j -> %s', (name, expected) => expect(suggestQivName(name)).toBe(expected));
});

describe('profile screen', () => {
  it('proposes a name as typed and claims it in the wallet', () => {
    const onNavigate = vi.fn();
    renderScreen(<ProfileScreen onNavigate={onNavigate} />);
    const field = screen.getByRole('textbox', { name: 'Display Name' });
    expect(field).toHaveFocus();
    expect(screen.getByTestId('profile-qiv')).toHaveTextContent('night-owl.qiv');
    fireEvent.change(field, { target: { value: 'Xy' } });
    expect(screen.getByTestId('profile-qiv')).toHaveTextContent('Use 3-32 lowercase letters, numbers, or middle hyphens.');
    expect(screen.getByRole('button', { name: 'Claim in Wallet' })).toBeDisabled();
    fireEvent.change(field, { target: { value: '@Kestrel' } });
    fireEvent.click(screen.getByRole('button', { name: 'Claim in Wallet' }));
    expect(onNavigate).toHaveBeenCalledWith('wallet', { qivName: 'kestrel.qiv' });
  });

  it('saves a blank name as "Anonymous", keeping the avatar, and reads "Saved!" for 2 s', () => {
    vi.useFakeTimers();
    try {
      renderScreen(<ProfileScreen onNavigate={vi.fn()} />);
      fireEvent.change(screen.getByRole('textbox', { name: 'Display Name' }), { target: { value: '   ' } });
      fireEvent.click(screen.getByRole('button', { name: 'Save Changes' }));
      expect(authStore.getState()).toMatchObject({ userName: 'Anonymous', userAvatar: 'data:image/png;base64,AA==' });
      expect(screen.getByRole('button', { name: 'Saved!' })).toBeInTheDocument();
      act(() => vi.advanceTimersByTime(2_000));
      expect(screen.getByRole('button', { name: 'Save Changes' })).toBeInTheDocument();
    } finally {
      vi.useRealTimers();
    }
  });
});
