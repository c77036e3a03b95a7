import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { WidgetContextMenu } from './WidgetContextMenu';

function setup() {
  const remove = vi.fn();
  const other = vi.fn();
  render(
    <div data-testid="list" style={{ overflow: 'auto' }}>
      <WidgetContextMenu items={[{ label: 'Copy', icon: '⧉', onClick: other }, { label: 'Delete', onClick: remove, danger: true }]}>
        <div>first row</div>
      </WidgetContextMenu>
      <WidgetContextMenu items={[{ label: 'Other item', onClick: other }]}>
        <div>second row</div>
      </WidgetContextMenu>
    </div>,
  );
  return { remove, other };
}

const menus = () => document.querySelectorAll('[data-context-menu]');

describe('WidgetContextMenu', () => {
  it('opens at the pointer without a box of its own and runs an item then closes', () => {
    const { remove } = setup();
    const row = screen.getByText('first row');
    expect(row.parentElement).toHaveStyle({ display: 'contents' });
    const event = fireEvent.contextMenu(row, { clientX: 40, clientY: 50 });
    expect(event).toBe(false); // the web view's own menu is suppressed
    const panel = menus()[0] as HTMLElement;
    expect(panel).toHaveStyle({ left: '40px', top: '50px', position: 'fixed', zIndex: '9999' });
    expect(screen.getByRole('menuitem', { name: /Delete/ })).toHaveStyle({ color: 'var(--vk-bad)' });
    fireEvent.click(screen.getByRole('menuitem', { name: /Delete/ }));
    expect(remove).toHaveBeenCalledTimes(1);
    expect(menus()).toHaveLength(0);
  });

  it('closes on Escape, an outside click, a scroll of any list, and a right-click on another target', () => {
    setup();
    const closers: Array<[string, () => void]> = [
      ['Escape', () => fireEvent.keyDown(window, { key: 'Escape' })],
      ['outside click', () => fireEvent.click(document.body)],
      ['inner scroll', () => fireEvent.scroll(screen.getByTestId('list'))],
    ];
    for (const [what, close] of closers) {
      fireEvent.contextMenu(screen.getByText('first row'), { clientX: 5, clientY: 5 });
      expect(menus(), what).toHaveLength(1);
      fireEvent.click(menus()[0]); // a click inside the panel keeps it open
      expect(menus(), what).toHaveLength(1);
      close();
      expect(menus(), what).toHaveLength(0);
    }
    fireEvent.contextMenu(screen.getByText('first row'), { clientX: 5, clientY: 5 });
    fireEvent.contextMenu(screen.getByText('second row'), { clientX: 9, clientY: 9 });
    expect(menus()).toHaveLength(1);
    expect(screen.getByRole('menuitem', { name: 'Other item' })).toBeInTheDocument();
  });

  it('opens from the keyboard at the element, focuses the first item, and Escape gives focus back', () => {
    render(
      <WidgetContextMenu items={[{ label: 'One', onClick: () => {} }, { label: 'Two', onClick: () => {} }]}>
        <button type="button">target</button>
      </WidgetContextMenu>,
    );
    const target = screen.getByRole('button', { name: 'target' });
    target.focus();
    expect(fireEvent.keyDown(target, { key: 'F10', shiftKey: true })).toBe(false);
    expect(menus()).toHaveLength(1);
    expect(document.activeElement).toBe(screen.getByRole('menuitem', { name: 'One' }));
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowDown' });
    expect(document.activeElement).toBe(screen.getByRole('menuitem', { name: 'Two' }));
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(menus()).toHaveLength(0);
    expect(document.activeElement).toBe(target);
  });

  it('keeps the panel 8 px inside the viewport at the bottom-right corner', () => {
    setup();
    const rect = vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue({ width: 180, height: 90 } as DOMRect);
    fireEvent.contextMenu(screen.getByText('first row'), { clientX: window.innerWidth - 2, clientY: window.innerHeight - 2 });
    const panel = menus()[0] as HTMLElement;
    expect(panel.style.left).toBe(`${window.innerWidth - 180 - 8}px`);
    expect(panel.style.top).toBe(`${window.innerHeight - 90 - 8}px`);
    rect.mockRestore();
  });
});
