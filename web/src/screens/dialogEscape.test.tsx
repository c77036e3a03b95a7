// Every dialog of the settings, security, widget manager and app store screens: a modal with a
// name, with the screen inert behind it, that Escape closes, even after a click on its text,
// giving the focus back to its opener.
import { screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { ReactElement } from 'react';
import { beforeEach, describe, expect, test } from 'vitest';
import { authStore, settingsStore, useWidgetStore } from '../stores';
import { initialAuthFields } from '../stores/authStore';
import { initialSettingsFields } from '../stores/settingsStore';
import { initialWidgetFields } from '../stores/widgetStore';
import { makePinHash } from '../stores/pinDigest';
import { installFakeShell } from '../test/fakeShell';
import { renderScreen } from '../test/renderScreen';
import { AppStoreScreen } from './app-store/AppStoreScreen';
import { SecurityScreen } from './security/SecurityScreen';
import { SettingsScreen } from './settings/SettingsScreen';
import { WidgetManagerScreen } from './widget-manager/WidgetManagerScreen';

const noop = () => {};
const ROWS: { name: string; ui: () => ReactElement; opener: () => HTMLElement; dialog: string }[] = [
  { name: 'settings: wipe device', ui: () => <SettingsScreen onNavigate={noop} />, opener: () => screen.getByRole('button', { name: /Wipe Device/ }), dialog: 'Wipe all data?' },
  {
    name: 'security: end a session',
    ui: () => <SecurityScreen onNavigate={noop} />,
    opener: () => screen.getAllByRole('button', { name: 'Revoke' })[0],
    dialog: 'End session?',
  },
  { name: 'widget manager: reset', ui: () => <WidgetManagerScreen onNavigate={noop} />, opener: () => screen.getByRole('button', { name: 'Reset' }), dialog: 'Reset all widgets?' },
  {
    name: 'app store: details sheet',
    ui: () => <AppStoreScreen onNavigate={noop} />,
    opener: () => screen.getByRole('button', { name: 'Calculator details' }),
    dialog: 'Calculator',
  },
];

describe('Escape closes the open dialog', () => {
  beforeEach(() => {
    installFakeShell({});
    authStore.setState({ ...initialAuthFields(), flowState: 'authenticated', userName: 'Ada', deviceAlias: 'desk', pinHash: makePinHash('1234') });
    settingsStore.setState(initialSettingsFields());
    useWidgetStore.setState(initialWidgetFields());
  });

  test.each(ROWS)('$name', async (row) => {
    const user = userEvent.setup();
    renderScreen(row.ui());
    const opener = row.opener();
    await user.click(opener);
    const dialog = screen.getByRole('dialog', { name: row.dialog });
    expect(dialog).toHaveAttribute('aria-modal', 'true');
    expect(dialog.contains(document.activeElement)).toBe(true);
    expect(opener.closest('[inert]')).not.toBeNull();

    // A click on the text must not leave the keys outside the dialog.
    await user.click(screen.getByRole('heading', { name: row.dialog }));
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(opener.closest('[inert]')).toBeNull();
    expect(document.activeElement).toBe(opener);
  });
});
