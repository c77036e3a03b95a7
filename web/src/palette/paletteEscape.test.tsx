// The palette opened over a screen that reacts to Escape itself: Escape closes the palette only,
// and the focus goes back to what had it before the shortcut.
import { screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useEffect, useState, type ReactElement } from 'react';
import { beforeEach, describe, expect, test } from 'vitest';
import { isPaletteShortcut } from '../frame/AppShell';
import { useNav, type Nav } from '../frame/nav';
import { NewChatScreen } from '../screens/new-chat/NewChatScreen';
import { SearchScreen } from '../screens/search/SearchScreen';
import { WidgetManagerScreen } from '../screens/widget-manager/WidgetManagerScreen';
import { useChatStore, useWidgetStore } from '../stores';
import { initialChatFields } from '../stores/chatStore';
import { initialWidgetFields } from '../stores/widgetStore';
import { renderScreen } from '../test/renderScreen';
import { CommandPalette } from './CommandPalette';

// The main layout's part of it: the shortcut toggles the palette over the screen.
function WithPalette({ children }: { children: ReactElement }) {
  const nav = useNav();
  const [open, setOpen] = useState(false);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (isPaletteShortcut(e)) setOpen((o) => !o);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);
  return (
    <>
      {children}
      <CommandPalette open={open} onClose={() => setOpen(false)} nav={nav} />
    </>
  );
}

type User = ReturnType<typeof userEvent.setup>;
const ROWS: { name: string; ui: ReactElement; focus(user: User): Promise<HTMLElement>; stays(nav: Nav): void }[] = [
  {
    name: 'new chat (goes back on Escape)',
    ui: <NewChatScreen />,
    focus: async () => document.activeElement as HTMLElement,
    stays: (nav) => expect(nav.navigateChat).not.toHaveBeenCalled(),
  },
  {
    name: 'search (goes back on Escape)',
    ui: <SearchScreen />,
    async focus(user) {
      const field = screen.getAllByRole('textbox')[0];
      await user.click(field);
      return field;
    },
    stays: (nav) => expect(nav.navigateChat).not.toHaveBeenCalled(),
  },
  {
    name: 'widget manager with its Reset dialog open',
    ui: <WidgetManagerScreen onNavigate={() => {}} />,
    async focus(user) {
      await user.click(screen.getByRole('button', { name: 'Reset' }));
      return document.activeElement as HTMLElement;
    },
    stays: () => expect(screen.getByRole('dialog', { name: 'Reset all widgets?' })).toBeInTheDocument(),
  },
];

describe('Escape in the palette closes the palette alone', () => {
  beforeEach(() => {
    useChatStore.setState({ ...initialChatFields() });
    useWidgetStore.setState(initialWidgetFields());
  });

  test.each(ROWS)('$name', async (row) => {
    const user = userEvent.setup();
    const { nav } = renderScreen(<WithPalette>{row.ui}</WithPalette>);
    const opener = await row.focus(user);
    expect(opener).not.toBe(document.body);

    await user.keyboard('{Control>}k{/Control}');
    const palette = screen.getByRole('dialog', { name: 'Command palette' });
    expect(palette).toHaveAttribute('aria-modal', 'true');
    await screen.findByRole('combobox', { name: 'Search' });
    // A click on the panel's text keeps the keys in the palette.
    await user.click(within(palette).getByRole('status'));
    await user.keyboard('{Escape}');

    expect(screen.queryByRole('dialog', { name: 'Command palette' })).toBeNull();
    row.stays(nav);
    expect(document.activeElement).toBe(opener);
  });
});
