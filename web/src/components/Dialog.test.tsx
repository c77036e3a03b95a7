import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useEffect, useState } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { Dialog } from './Dialog';

// A screen with a control that opens a dialog, a control that stays behind it, and a key
// listener of its own on the window, as the screens have.
function Screen({ onScreenKey, nested = false }: { onScreenKey?: (key: string) => void; nested?: boolean }) {
  const [open, setOpen] = useState(false);
  const [inner, setInner] = useState(false);
  useEffect(() => {
    if (!onScreenKey) return;
    const onKey = (e: KeyboardEvent) => onScreenKey(e.key);
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onScreenKey]);
  return (
    <div data-testid="screen">
      <button type="button" onClick={() => setOpen(true)}>
        Open
      </button>
      <button type="button">Behind</button>
      {open && (
        <Dialog
          title="Wipe all data?"
          onClose={() => setOpen(false)}
          buttons={
            <>
              <button type="button" onClick={() => setOpen(false)}>
                Cancel
              </button>
              {nested && (
                <button type="button" onClick={() => setInner(true)}>
                  More
                </button>
              )}
              <button type="button">Wipe</button>
            </>
          }
        >
          <p>Text</p>
        </Dialog>
      )}
      {inner && (
        <Dialog title="Inner" onClose={() => setInner(false)}>
          <input aria-label="Inner field" />
        </Dialog>
      )}
    </div>
  );
}

describe('Dialog', () => {
  it('is drawn outside the screen, with the screen inert until it closes and the focus back on the opener', async () => {
    const user = userEvent.setup();
    render(<Screen />);
    const opener = screen.getByRole('button', { name: 'Open' });
    await user.click(opener);
    const dialog = screen.getByRole('dialog', { name: 'Wipe all data?' });
    expect(screen.getByTestId('screen').contains(dialog)).toBe(false);
    expect(dialog.parentElement!.parentElement).toBe(document.body);
    expect(screen.getByTestId('screen').closest('[inert]')).not.toBeNull();
    expect(dialog.closest('[inert]')).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Cancel' }));

    await user.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.querySelector('[inert]')).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it('keeps Tab inside, in both directions and after a click on its text', async () => {
    const user = userEvent.setup();
    render(<Screen />);
    await user.click(screen.getByRole('button', { name: 'Open' }));
    const focused = () => document.activeElement?.textContent;
    await user.tab();
    expect(focused()).toBe('Wipe');
    await user.tab();
    expect(focused()).toBe('Cancel');
    await user.tab({ shift: true });
    expect(focused()).toBe('Wipe');
    await user.click(screen.getByText('Text'));
    await user.tab();
    expect(focused()).toBe('Cancel');
  });

  it('closes on Escape and on a click on the backdrop, and the screen behind hears neither', async () => {
    const user = userEvent.setup();
    const screenKeys = vi.fn();
    render(<Screen onScreenKey={screenKeys} />);
    await user.click(screen.getByRole('button', { name: 'Open' }));
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screenKeys).not.toHaveBeenCalledWith('Escape');

    await user.click(screen.getByRole('button', { name: 'Open' }));
    await user.click(screen.getByRole('dialog').parentElement!);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('opened above another, only the newest can be used, and Escape closes one at a time', async () => {
    const user = userEvent.setup();
    render(<Screen nested />);
    await user.click(screen.getByRole('button', { name: 'Open' }));
    await user.click(screen.getByRole('button', { name: 'More' }));
    const outer = screen.getByRole('dialog', { name: 'Wipe all data?', hidden: true });
    const inner = screen.getByRole('dialog', { name: 'Inner' });
    expect(outer.closest('[inert]')).not.toBeNull();
    expect(inner.closest('[inert]')).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole('textbox', { name: 'Inner field' }));

    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog', { name: 'Inner' })).toBeNull();
    expect(outer.closest('[inert]')).toBeNull();
    expect(screen.getByTestId('screen').closest('[inert]')).not.toBeNull();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'More' }));
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.querySelector('[inert]')).toBeNull();
  });
});
