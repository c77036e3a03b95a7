import { afterEach, describe, expect, it, vi } from 'vitest';
import { initialNav } from '../frame/nav';
import { buildPaletteItems } from '../palette/paletteItems';
import { authStore } from '../stores/authStore';
import { installFakeShell, type FakeAnswer } from '../test/fakeShell';
import { runQuickAction } from '../widgets/modules/QuickActions';

const fromPalette = () => buildPaletteItems({ chats: [], relayStatus: 'connected', nav: initialNav() as never, widgets: [] }).find((i) => i.id === 'action:lock-app')!.run();
const fromQuickActions = () => runQuickAction('lock-app');

describe('Lock App', () => {
  afterEach(() => vi.restoreAllMocks());

  it.each([
    ['the palette', fromPalette, { value: true }],
    ['the quick-actions tile', fromQuickActions, { value: true }],
    ['the palette, with a back end that fails', fromPalette, { error: 'Lock state unavailable' }],
    ['the quick-actions tile, with a back end that fails', fromQuickActions, { error: 'Lock state unavailable' }],
  ] as Array<[string, () => void, FakeAnswer]>)('from %s shows the login screen at once and locks the back end', async (_where, run, answer) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const shell = installFakeShell({ lock_app: answer });
    authStore.setState({ flowState: 'authenticated', locked: false, relayToken: 'token' });
    run();
    expect(authStore.getState()).toMatchObject({ flowState: 'login', locked: true, relayToken: null });
    await vi.waitFor(() => expect(shell.callsOf('lock_app')).toHaveLength(1));
  });
});
