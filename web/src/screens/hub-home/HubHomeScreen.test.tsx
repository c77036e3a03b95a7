import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { initialWidgetFields, useWidgetStore } from '../../stores/widgetStore';
import { renderScreen } from '../../test/renderScreen';
import { HUB_LOADING_MS, HubHomeScreen } from './HubHomeScreen';
import { arrowTarget, CARD_ROW_PX, cardsInView, gridColumns, pinToggle, reorderedBoard } from './hubModel';
import { widgetRegistry, type WidgetRegistration } from '../../widgets/registry';

vi.mock('../../widgets/registry', async (orig) => (await import('../../test/probeWidgets')).probeRegistry(orig));

function seed(fields: Partial<ReturnType<typeof initialWidgetFields>>) {
  useWidgetStore.setState({ ...initialWidgetFields(), ...fields });
}

// The cards shown; those the filter leaves out stay mounted, hidden.
const cards = () => [...document.querySelectorAll<HTMLElement>('[data-hub-card]:not([hidden])')].map((c) => c.dataset.hubCard);
const card = (id: string) => document.querySelector<HTMLElement>(`[data-hub-card="${id}"]`)!;

/** Gives the hub's screen the size of `columns` cards across and `rows` down (the test page lays nothing out). */
function layOut(columns: number, rows: number) {
  vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(24 * 2 + columns * 292 - 12);
  vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(rows * CARD_ROW_PX - 32);
}

async function openHub(props: Parameters<typeof HubHomeScreen>[0] = {}) {
  const view = renderScreen(<HubHomeScreen {...props} />);
  await waitFor(() => expect(document.querySelector('[data-hub-loading], [data-card-deferred]')).toBeNull());
  return view;
}

describe('HubHomeScreen', () => {
  beforeEach(() => seed({}));

  it('shows placeholders for 250 ms, then the empty state, whose action opens the store', async () => {
    const { nav } = renderScreen(<HubHomeScreen />);
    expect(document.querySelectorAll('[data-hub-loading] .vesk-shimmer').length).toBeGreaterThan(0);
    expect(await screen.findByText('No widgets installed')).toBeInTheDocument();
    expect(screen.getByText('Add widgets from the App Store to build your Hub.')).toBeInTheDocument();
    expect(screen.queryByText(/pinned to chats/)).toBeNull();
    expect(screen.getByText('0 installed')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Browse App Store' }));
    expect(nav.navigateHub).toHaveBeenCalledWith('store');
    fireEvent.click(screen.getByRole('button', { name: /Call Lab/ }));
    expect(nav.navigateHub).toHaveBeenLastCalledWith('call-lab');
  });

  it('fetches and mounts the widgets behind its placeholders, so the cards come with them', async () => {
    vi.useFakeTimers();
    try {
      seed({ installedWidgets: ['kanban-board', 'totp-vault'] });
      const load = vi.spyOn(widgetRegistry.get('kanban-board')!, 'load');
      layOut(2, 1);
      renderScreen(<HubHomeScreen />);
      expect(load).toHaveBeenCalledTimes(1); // asked for as the screen first draws, not when the placeholders go
      await act(async () => {}); // the module arrives
      await act(async () => vi.advanceTimersByTime(100)); // the placeholders' first frame has passed
      await act(async () => vi.advanceTimersByTime(HUB_LOADING_MS - 110));
      expect(document.querySelector('[data-hub-loading]')).not.toBeNull();
      const body = screen.getByText('KanbanBoard body'); // mounted, out of sight
      expect(body).not.toBeVisible();
      expect(screen.queryByRole('group', { name: /Kanban Board/ })).toBeNull();
      await act(async () => vi.advanceTimersByTime(10));
      expect(document.querySelector('[data-hub-loading]')).toBeNull();
      expect(body).toBeVisible(); // the same mount, now shown
      expect(screen.getByText('TotpVault body')).toBeVisible();
      expect(document.querySelector('[data-card-loading]')).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it('first shows the content of the cards in view alone, and that of the rest in the next frame', async () => {
    vi.useFakeTimers();
    try {
      const ids = ['kanban-board', 'totp-vault', 'calculator', 'quick-notes', 'habit-streak'];
      seed({ installedWidgets: ids });
      layOut(2, 1);
      renderScreen(<HubHomeScreen />);
      await act(async () => {}); // the modules arrive
      await act(async () => vi.advanceTimersByTime(100)); // the cards are built
      await act(async () => vi.advanceTimersByTime(HUB_LOADING_MS - 100));
      expect(document.querySelector('[data-hub-loading]')).toBeNull();
      const shown = (id: string) => within(card(id)).getByText(/ body$/);
      for (const id of ids) expect(card(id), id).toBeVisible(); // every card shows, with its title
      // Each widget mounted, those of the first row in view.
      expect(ids.map((id) => [id, shown(id).closest('[hidden]') === null])).toEqual(ids.map((id, i) => [id, i < 2]));
      await act(async () => vi.advanceTimersByTime(100)); // the frame that shows them (here its fallback timer)
      await act(async () => vi.advanceTimersByTime(0)); // and the task after it
      for (const id of ids) expect(shown(id), id).toBeVisible(); // the same mounts
      expect(document.querySelector('[data-card-deferred]')).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it('puts widgets of example figures in a section of their own, never under "connected to real data"', async () => {
    seed({ installedWidgets: ['cpu-monitor', 'portfolio', 'x-feed'] });
    await openHub();
    const ids = (section: string) => [...document.querySelectorAll(`[data-hub-section="${section}"] [data-hub-card]`)].map((c) => c.getAttribute('data-hub-card'));
    expect(ids('live')).toEqual(['cpu-monitor']);
    expect(ids('sample')).toEqual(['portfolio', 'x-feed']);
    expect(document.querySelector('[data-hub-section="sample"]')).toHaveTextContent('example figures, not read from a live source');
  });

  it('builds entries in installation order, titles registry-only ids and skips unknown ones', async () => {
    seed({ installedWidgets: ['crypto_tracker', 'no-such-thing', 'x-feed', 'cpu-monitor'], favoriteWidgets: ['cpu-monitor'] });
    const onNavigate = vi.fn();
    const { nav } = await openHub({ onNavigate });
    expect(cards()).toEqual(['cpu-monitor', 'crypto_tracker', 'x-feed']); // favourites section first
    const crypto = card('crypto_tracker');
    expect(crypto).toHaveAccessibleName('Crypto Tracker — real essentials widget');
    expect(within(crypto).getByText('ESSENTIALS')).toBeInTheDocument();
    expect(await within(crypto).findByText('PriceTicker body')).toBeInTheDocument();
    expect(within(card('x-feed')).queryByText('COMMUNICATION')).toBeNull(); // no header row: it draws its own title
    expect(screen.getByText('3 installed')).toBeInTheDocument(); // the unknown id counts for nothing
    expect(screen.getByText('★ Favorites')).toBeInTheDocument();
    expect(screen.queryByText('Preview')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: /Add Widget/ }));
    expect(onNavigate).toHaveBeenCalledWith('store');
    expect(nav.navigateHub).not.toHaveBeenCalled();
  });

  it('filters by query and category, highlights, and words the no-match line', async () => {
    seed({ installedWidgets: ['cpu-monitor', 'memory-disk', 'quick-notes', 'calculator', 'vpn-status'] });
    await openHub();
    fireEvent.change(screen.getByPlaceholderText('Search widgets…'), { target: { value: '  sys ' } });
    expect(cards()).toEqual(['cpu-monitor', 'memory-disk']); // category "system"
    fireEvent.change(screen.getByPlaceholderText('Search widgets…'), { target: { value: 'RAM' } });
    expect(cards()).toEqual(['memory-disk']);
    fireEvent.change(screen.getByPlaceholderText('Search widgets…'), { target: { value: 'mon' } });
    expect([...document.querySelectorAll('[data-hub-card] mark')].map((m) => m.textContent)).toEqual(['Mon']); // "CPU Monitor"
    fireEvent.change(screen.getByPlaceholderText('Search widgets…'), { target: { value: ' zebra ' } });
    expect(screen.getByText('No widgets match "zebra".')).toBeInTheDocument();
    fireEvent.change(screen.getByPlaceholderText('Search widgets…'), { target: { value: '' } });
    fireEvent.click(screen.getByRole('button', { name: 'Media' }));
    expect(screen.getByText('No widgets match category "media".')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Security' }));
    expect(cards()).toEqual(['vpn-status']);
  });

  it('pins, unpins and reports four pinned honestly', async () => {
    const five = ['cpu-monitor', 'memory-disk', 'quick-notes', 'calculator', 'world-clock'];
    seed({ installedWidgets: [...five, 'bookmarks'], enabledWidgets: five });
    await openHub();
    expect(screen.getByText('4 pinned to chats')).toBeInTheDocument();
    expect(document.querySelectorAll('[data-pin-mark]')).toHaveLength(4);
    expect(card('world-clock').querySelector('[data-pin-mark]')).toBeNull();

    fireEvent.contextMenu(card('bookmarks'), { clientX: 10, clientY: 10 });
    fireEvent.click(screen.getByRole('menuitem', { name: /Pin to chats/ }));
    expect(await screen.findByText('Four widgets are already pinned to chats — Bookmarks is enabled but not pinned')).toBeInTheDocument();
    expect(useWidgetStore.getState().enabledWidgets).toEqual([...five, 'bookmarks']);

    fireEvent.mouseEnter(card('cpu-monitor'));
    fireEvent.click(within(card('cpu-monitor')).getByRole('button', { name: 'Unpin from chats' }));
    expect(await screen.findByText('CPU Monitor unpinned from chats')).toBeInTheDocument();
    expect(useWidgetStore.getState().enabledWidgets.slice(0, 4)).toEqual(['memory-disk', 'quick-notes', 'calculator', 'world-clock']);
  });

  it('opens a card in the runtime panel at large size, enables it, and uninstall hides the panel', async () => {
    seed({ installedWidgets: ['weather', 'calculator'], favoriteWidgets: ['weather'], board: [{ slotId: 's1', widgetId: 'weather', index: 0 }] });
    await openHub();
    fireEvent.keyDown(card('weather'), { key: 'Enter' });
    const panel = document.querySelector<HTMLElement>('[data-hub-runtime="weather"]')!;
    expect(within(panel).getByText('Hub runtime / essentials')).toBeInTheDocument();
    const body = await within(panel).findByText('WeatherBrief body');
    expect(body).toHaveAttribute('data-size', 'large');
    expect(useWidgetStore.getState().enabledWidgets).toEqual(['weather']);
    expect(within(panel).getByRole('button', { name: /Pinned/ })).toBeInTheDocument();

    fireEvent.contextMenu(card('weather'), { clientX: 10, clientY: 10 });
    fireEvent.click(screen.getByRole('menuitem', { name: /Uninstall/ }));
    expect(await screen.findByText('Weather uninstalled')).toBeInTheDocument();
    const s = useWidgetStore.getState();
    expect([s.installedWidgets, s.enabledWidgets, s.favoriteWidgets, s.board]).toEqual([['calculator'], [], ['weather'], []]);
    expect(document.querySelector('[data-hub-runtime]')).toBeNull();
  });

  it('moves the focus through the Live grid by the columns the grid lays out', async () => {
    const ids = ['cpu-monitor', 'memory-disk', 'quick-notes', 'calculator', 'world-clock', 'bookmarks', 'vpn-status'];
    seed({ installedWidgets: ids });
    await openHub();
    const grid = document.querySelector<HTMLElement>('[data-hub-section="live"] .hub-grid')!;
    const cases: Array<[number, string, string, string]> = [
      [600, 'cpu-monitor', 'ArrowDown', 'quick-notes'],
      [840, 'cpu-monitor', 'ArrowDown', 'quick-notes'],
      [900, 'cpu-monitor', 'ArrowDown', 'calculator'],
      [600, 'vpn-status', 'ArrowRight', 'vpn-status'],
      [600, 'memory-disk', 'ArrowLeft', 'cpu-monitor'],
      [600, 'bookmarks', 'ArrowDown', 'vpn-status'],
      [200, 'memory-disk', 'ArrowUp', 'cpu-monitor'],
    ];
    for (const [width, from, key, to] of cases) {
      vi.spyOn(grid, 'getBoundingClientRect').mockReturnValue({ width } as DOMRect);
      card(from).focus();
      const notPrevented = fireEvent.keyDown(card(from), { key });
      expect(document.activeElement, `${width} ${from} ${key}`).toBe(card(to));
      expect(notPrevented).toBe(false);
    }
  });

  it('hides the cards a filter leaves out without unmounting their widgets', async () => {
    seed({ installedWidgets: ['calculator', 'quick-notes', 'cpu-monitor'], favoriteWidgets: ['cpu-monitor'] });
    await openHub();
    const body = await within(card('calculator')).findByText('Calculator body');
    const search = screen.getByPlaceholderText('Search widgets…');
    fireEvent.change(search, { target: { value: 'notes' } });
    expect(cards()).toEqual(['quick-notes']);
    expect(card('calculator')).not.toBeVisible();
    expect(document.querySelector('[data-hub-section="favorites"]')).not.toBeVisible(); // none of it matches
    fireEvent.change(search, { target: { value: '' } });
    expect(cards()).toEqual(['cpu-monitor', 'calculator', 'quick-notes']);
    expect(within(card('calculator')).getByText('Calculator body')).toBe(body); // the same mount: nothing asked again
  });

  it('keeps a crashing widget inside its own card, with Retry, while the hub goes on working', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const registry = widgetRegistry as Map<string, WidgetRegistration>;
    const real = registry.get('calculator')!;
    let throwNext = true;
    registry.set('calculator', {
      component: 'Crasher',
      load: async () => ({
        default: () => {
          if (throwNext) throw new Error('Maximum call stack size exceeded');
          return <span>calculator back</span>;
        },
      }),
    });
    try {
      seed({ installedWidgets: ['calculator', 'quick-notes'] });
      await openHub();
      const crashed = await within(card('calculator')).findByRole('alert');
      expect(crashed).toHaveTextContent('Widget crashed');
      expect(crashed).toHaveTextContent('This widget stopped on an error. Press Retry to start it again.');
      expect(crashed).not.toHaveTextContent('Maximum call stack');
      expect(await within(card('quick-notes')).findByText('QuickNotes body')).toBeInTheDocument();
      fireEvent.change(screen.getByPlaceholderText('Search widgets…'), { target: { value: 'notes' } });
      expect(cards()).toEqual(['quick-notes']); // the screen still answers
      fireEvent.change(screen.getByPlaceholderText('Search widgets…'), { target: { value: '' } });
      throwNext = false;
      fireEvent.click(await within(card('calculator')).findByRole('button', { name: 'Retry' }));
      expect(await within(card('calculator')).findByText('calculator back')).toBeInTheDocument();
      expect(document.querySelector('[data-hub-runtime]')).toBeNull(); // Retry opened nothing
    } finally {
      registry.set('calculator', real);
    }
  });

  it('reorders the board while a card is dragged, and leaves it alone without a slot', async () => {
    const board = [
      { slotId: 'a', widgetId: 'cpu-monitor', index: 0 },
      { slotId: 'b', widgetId: 'calculator', index: 1 },
      { slotId: 'c', widgetId: 'quick-notes', index: 2 },
    ];
    seed({ installedWidgets: ['cpu-monitor', 'calculator', 'quick-notes', 'bookmarks'], board });
    await openHub();
    fireEvent.dragStart(card('cpu-monitor'));
    expect(card('cpu-monitor')).toHaveAttribute('data-dragging', 'true');
    fireEvent.dragOver(card('quick-notes'));
    expect(useWidgetStore.getState().board.map((s) => [s.slotId, s.index])).toEqual([['b', 0], ['c', 1], ['a', 2]]);
    fireEvent.dragEnd(card('cpu-monitor'));
    expect(card('cpu-monitor')).toHaveAttribute('data-dragging', 'false');
    fireEvent.dragStart(card('bookmarks')); // position 3 has no slot
    fireEvent.dragOver(card('cpu-monitor'));
    expect(useWidgetStore.getState().board.map((s) => s.slotId)).toEqual(['b', 'c', 'a']);
    expect(cards()).toEqual(['cpu-monitor', 'calculator', 'quick-notes', 'bookmarks']); // cards keep installation order
  });
});

describe('hub model', () => {
  it('pin toggle with 3, 4 and 5 enabled', () => {
    const three = ['a', 'b', 'c'];
    const rows: Array<[string[], string, string, string]> = [
      [three, 'd', 'enable', 'T pinned to chats'],
      [three, 'a', 'disable', 'T unpinned from chats'],
      [[...three, 'd'], 'e', 'enable', 'Four widgets are already pinned to chats — T is enabled but not pinned'],
      [[...three, 'd', 'e'], 'e', 'none', 'Four widgets are already pinned to chats — T is enabled but not pinned'],
      [[...three, 'd', 'e'], 'd', 'disable', 'T unpinned from chats'],
    ];
    for (const [enabled, id, action, text] of rows) expect(pinToggle(id, 'T', enabled), `${enabled} ${id}`).toMatchObject({ action, toast: text });
  });

  it('grid geometry and drag order', () => {
    expect([0, 279, 600, 840, 863, 864].map(gridColumns)).toEqual([1, 1, 2, 2, 2, 3]);
    expect(arrowTarget('Enter', 0, 3, 2)).toBeNull();
    expect(reorderedBoard([], 0, 1)).toBeNull();
  });

  it('counts the cards in view, each section from a row of its own', () => {
    const ids = (prefix: string, n: number) => Array.from({ length: n }, (_, i) => `${prefix}${i}`);
    const rows: Array<[string[][], number, number, number]> = [
      [[ids('a', 55)], 3, 706, 9], // three rows of three: two in view, the third cut
      [[ids('a', 55)], 3, 664, 6],
      [[ids('a', 55)], 3, 0, 3], // not laid out: a row all the same
      [[ids('a', 4)], 3, 2000, 4], // fewer than fit
      [[ids('f', 2), ids('a', 55)], 3, 706, 8], // the favourites' row, then two rows of the rest
      [[[], ids('a', 5)], 2, 400, 4],
      [[ids('f', 7), ids('a', 5)], 3, 996, 7], // the favourites fill the view
    ];
    for (const [sections, columns, height, count] of rows) {
      const inView = cardsInView(sections, columns, height);
      expect(inView.size, `${sections.map((x) => x.length)} ${columns} ${height}`).toBe(count);
      expect([...inView]).toEqual(sections.flat().filter((id) => inView.has(id))); // the first ones, in order
    }
    expect([...cardsInView([ids('f', 2), ids('a', 9)], 3, 664)]).toEqual(['f0', 'f1', 'a0', 'a1', 'a2']);
  });
});

