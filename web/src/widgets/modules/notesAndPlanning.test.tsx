import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import QuickNotes, { MAX_NOTES, type Note } from './QuickNotes';
import Bookmarks, { moveWithinFolder, normaliseBookmark, type Bookmark } from './Bookmarks';
import { agendaGroups, eventDuration, type AgendaEvent } from './CalendarAgenda';
import DailyStandup, { standupCopy } from './DailyStandup';
import { streak } from './HabitStreak';
import KanbanBoard, { COLUMN_CAP, moveCard, type Board } from './KanbanBoard';
import { localDate, shiftDate } from '../kit';
import { authStore } from '../../stores/authStore';

const stored = (key: string) => JSON.parse(localStorage.getItem(key) ?? 'null');
const notes = (n: number): Note[] => Array.from({ length: n }, (_, i) => ({ id: `note-${i}`, text: `note ${i}`, updatedAt: 1 }));

afterEach(() => {
  vi.useRealTimers();
  localStorage.clear();
});

describe('QuickNotes', () => {
  it('stops at 50 notes; a note never typed in is "Untitled"; each id keeps its own list', () => {
    localStorage.setItem('vesk-quicknotes-notes', JSON.stringify(notes(MAX_NOTES)));
    const full = render(<QuickNotes id="notes" size="medium" />);
    fireEvent.click(screen.getByTitle('New note'));
    expect(stored('vesk-quicknotes-notes')).toHaveLength(50);
    full.unmount();

    render(<QuickNotes id="quick-notes" size="medium" />);
    expect(screen.getByText('no notes yet')).toBeInTheDocument();
    fireEvent.click(screen.getByTitle('New note'));
    fireEvent.click(screen.getByText('← Back'));
    expect(screen.getByText('Untitled')).toBeInTheDocument();
    expect(stored('vesk-quicknotes-quick-notes')).toHaveLength(1);
    expect(stored('vesk-quicknotes-notes')).toHaveLength(50);
  });

  it('applies an edit 500 ms after the last keystroke, and a waiting one at unmount', () => {
    vi.useFakeTimers();
    const { unmount } = render(<QuickNotes id="quick-notes" size="medium" />);
    fireEvent.click(screen.getByTitle('New note'));
    const area = screen.getByPlaceholderText('Start typing...');
    fireEvent.change(area, { target: { value: 'Groceries' } });
    act(() => vi.advanceTimersByTime(400));
    fireEvent.change(area, { target: { value: 'Groceries\nmilk' } });
    act(() => vi.advanceTimersByTime(400));
    expect(stored('vesk-quicknotes-quick-notes')[0].text).toBe('');
    act(() => vi.advanceTimersByTime(100));
    expect(stored('vesk-quicknotes-quick-notes')[0].text).toBe('Groceries\nmilk');
    fireEvent.change(area, { target: { value: 'Groceries\nmilk\neggs' } });
    unmount();
    expect(stored('vesk-quicknotes-quick-notes')[0].text).toBe('Groceries\nmilk\neggs');
  });

  it('searches from five notes on, ignoring case', () => {
    localStorage.setItem('vesk-quicknotes-notes', JSON.stringify(notes(4)));
    const four = render(<QuickNotes id="notes" size="medium" />);
    expect(screen.queryByPlaceholderText('search')).toBeNull();
    four.unmount();
    localStorage.setItem('vesk-quicknotes-notes', JSON.stringify([...notes(4), { id: 'note-x', text: 'Call MOM\nsunday', updatedAt: 1 }]));
    render(<QuickNotes id="notes" size="medium" />);
    fireEvent.change(screen.getByPlaceholderText('search'), { target: { value: 'mom' } });
    expect(screen.getByText('Call MOM')).toBeInTheDocument();
    expect(screen.getByText('sunday')).toBeInTheDocument();
    expect(screen.queryByText('note 1')).toBeNull();
    fireEvent.change(screen.getByPlaceholderText('search'), { target: { value: 'zzz' } });
    expect(screen.getByText('no matches')).toBeInTheDocument();
  });

  it('two mounts of one id keep each other\'s edits, a pending typed change applied after', () => {
    vi.useFakeTimers();
    const a = render(<div data-testid="a"><QuickNotes id="notes" size="medium" /></div>);
    const b = render(<div data-testid="b"><QuickNotes id="notes" size="medium" /></div>);
    const inA = within(a.getByTestId('a'));
    const inB = within(b.getByTestId('b'));
    act(() => vi.advanceTimersByTime(1));
    fireEvent.click(inA.getByTitle('New note'));
    fireEvent.click(inA.getByText('← Back'));
    expect(inB.getByText('Untitled')).toBeInTheDocument();

    // B types into the note; before its wait ends, A adds a second note.
    fireEvent.click(inB.getByText('Untitled'));
    fireEvent.change(inB.getByPlaceholderText('Start typing...'), { target: { value: 'from B' } });
    vi.setSystemTime(Date.now() + 10);
    fireEvent.click(inA.getByTitle('New note'));
    act(() => vi.advanceTimersByTime(500));
    const list: Note[] = stored('vesk-quicknotes-notes');
    expect(list.map((n) => n.text)).toEqual(['', 'from B']);
    fireEvent.click(inA.getByText('← Back'));
    expect(inA.getByText('from B')).toBeInTheDocument();
  });
});

describe('Bookmarks', () => {
  it.each([
    ['example.com', 'https://example.com', 'example.com'],
    ['  www.example.org/path ', 'https://www.example.org/path', 'example.org'],
    ['http://www.a.io', 'http://www.a.io', 'a.io'],
    ['https://sub.www.b.dev/x', 'https://sub.www.b.dev/x', 'sub.www.b.dev'],
    ['http//broken', 'http//broken', 'http//broken'],
  ])('%j is stored as %s titled %s', (typed, url, title) => {
    expect(normaliseBookmark(typed, '', 7)).toEqual({ id: 'bm-7', url, title, tag: 'Unsorted' });
  });

  it.each([
    ['down past another folder to the next of its own', 'a1', 1, 'a2 b1 a1 b2'],
    ['up at the top of its folder: unchanged', 'a1', -1, 'a1 b1 a2 b2'],
    ['down at the bottom of its folder: unchanged', 'b2', 1, 'a1 b1 a2 b2'],
    ['up within its folder', 'b2', -1, 'a1 b2 a2 b1'],
    ['an unknown id: unchanged', 'zz', 1, 'a1 b1 a2 b2'],
  ])('a keyboard move %s', (_what, id, step, order) => {
    const list: Bookmark[] = ['a1', 'b1', 'a2', 'b2'].map((x) => ({ id: x, url: `https://${x}.example`, title: x, tag: x[0] }));
    expect(moveWithinFolder(list, id, step).map((b) => b.id).join(' ')).toBe(order);
  });

  it('adds nothing blank; shows folder headings only with two folders or more', () => {
    expect(normaliseBookmark('   ', 'x')).toBeNull();
    render(<Bookmarks id="bookmarks" size="medium" />);
    const add = (url: string, folder = '') => {
      fireEvent.click(screen.getByTitle('Add bookmark'));
      fireEvent.change(screen.getByPlaceholderText('URL'), { target: { value: url } });
      fireEvent.change(screen.getByPlaceholderText('Folder (optional)'), { target: { value: folder } });
      fireEvent.keyDown(screen.getByPlaceholderText('URL'), { key: 'Enter' });
    };
    add('news.ycombinator.com');
    expect(screen.queryByText('Unsorted')).toBeNull();
    expect(screen.getByText('news.ycombinator.com')).toBeInTheDocument();
    add('docs.rs', ' Rust ');
    expect(screen.getByText('Unsorted')).toBeInTheDocument();
    expect(screen.getByText('Rust')).toBeInTheDocument();
    const icon = document.querySelector('img')!;
    expect(icon.getAttribute('src')).toBe('https://www.google.com/s2/favicons?domain=news.ycombinator.com&sz=32');
    expect(stored('vesk-bookmarks-bookmarks').map((b: { tag: string }) => b.tag)).toEqual(['Unsorted', 'Rust']);
  });
});

describe('CalendarAgenda', () => {
  it.each([['0', 30], ['', 30], ['3', 5], ['45', 45]])('a duration of %j is stored as %i minutes', (typed, minutes) => {
    expect(eventDuration(typed)).toBe(minutes);
  });

  it('lists what ended less than an hour ago, grouped by day', () => {
    const now = new Date(2026, 5, 10, 12, 0).getTime();
    const ev = (id: string, start: number, durationMin = 30): AgendaEvent => ({ id, title: id, start, durationMin, category: 'work' });
    const groups = agendaGroups(
      [
        ev('later', now + 20 * 86_400_000),
        ev('tomorrow', now + 86_400_000),
        ev('ended-59', now - 89 * 60_000),
        ev('ended-61', now - 91 * 60_000),
        ev('week', now + 3 * 86_400_000),
      ],
      now,
    );
    expect(groups.map(([g, l]) => [g, l.map((e) => e.id)])).toEqual([
      ['Today', ['ended-59']],
      ['Tomorrow', ['tomorrow']],
      ['This Week', ['week']],
      ['Later', ['later']],
    ]);
  });
});

describe('DailyStandup', () => {
  it('copies an untouched day with the stand-in texts', () => {
    const today = '2026-06-10';
    expect(standupCopy(today, today, undefined)).toBe(
      '*Standup — TODAY*\n\n*Yesterday:* _nothing logged_\n*Today:* _nothing logged_\n*Blockers:* _none_',
    );
    expect(standupCopy('2026-06-09', today, { yesterday: 'a', today: 'b', blockers: 'c' })).toBe(
      '*Standup — Tue, Jun 9*\n\n*Yesterday:* a\n*Today:* b\n*Blockers:* c',
    );
  });

  it('writes 400 ms after the last change, or at once on leaving the field', () => {
    vi.useFakeTimers();
    render(<DailyStandup id="daily-standup" size="medium" />);
    const today = localDate(Date.now());
    const field = screen.getByPlaceholderText('What are you doing today?');
    fireEvent.change(field, { target: { value: 'ship' } });
    act(() => vi.advanceTimersByTime(399));
    expect(localStorage.getItem('vesk-widget-daily-standup')).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(stored('vesk-widget-daily-standup')[today].today).toBe('ship');
    fireEvent.change(field, { target: { value: 'ship it' } });
    fireEvent.blur(field);
    expect(stored('vesk-widget-daily-standup')[today].today).toBe('ship it');
    fireEvent.click(screen.getByText('TODAY ▾'));
    const options = screen.getAllByRole('option');
    expect(options.map((o) => o.textContent?.replace(/\s+/g, ' '))).toHaveLength(7);
    expect(options[0].querySelector('[data-filled]')).not.toBeNull();
    expect(options[1]).toHaveTextContent('Yesterday');
    expect(options[1].querySelector('[data-filled]')).toBeNull();
  });
});

describe('typing still waiting when the user leaves', () => {
  // The app hides the page on close, and writes the stores on lock and sign-out; each must take
  // the widgets' waiting edits with it.
  it.each([
    ['the page is hidden', () => window.dispatchEvent(new Event('pagehide'))],
    ['the app locks', () => authStore.getState().lock()],
    ['the user signs out', () => authStore.getState().logout()],
  ])('Quick Notes and Daily Standup write it when %s', (_when, leave) => {
    vi.useFakeTimers();
    render(
      <>
        <QuickNotes id="quick-notes" size="medium" />
        <DailyStandup id="daily-standup" size="medium" />
      </>,
    );
    fireEvent.click(screen.getByTitle('New note'));
    fireEvent.change(screen.getByLabelText('Note'), { target: { value: 'the last ones' } });
    fireEvent.change(screen.getByPlaceholderText('What are you doing today?'), { target: { value: 'none really' } });
    expect(stored('vesk-quicknotes-quick-notes')[0].text).toBe('');
    act(() => leave());
    expect(stored('vesk-quicknotes-quick-notes')[0].text).toBe('the last ones');
    expect(stored('vesk-widget-daily-standup')[localDate(Date.now())].today).toBe('none really');
  });
});

describe('HabitStreak', () => {
  const today = '2026-06-10';
  const ticked = (...back: number[]) => Object.fromEntries(back.map((n) => [shiftDate(today, n), true]));
  it.each([
    ['nothing', {}, 0],
    ['yesterday only', ticked(1), 0],
    ['today and yesterday, a gap, then more', ticked(0, 1, 3, 4), 2],
    ['all 28 days', ticked(...Array.from({ length: 28 }, (_, i) => i)), 28],
    ['29 days counts the grid only', ticked(...Array.from({ length: 29 }, (_, i) => i)), 28],
  ])('%s gives a streak of %i', (_name, done, n) => {
    expect(streak(done, today)).toBe(n);
  });
});

describe('KanbanBoard', () => {
  const card = (i: number) => ({ id: `card-${i}`, title: `c${i}` });
  it('takes no 21st card in a column, by typing or by a move', () => {
    const full: Board = { todo: Array.from({ length: COLUMN_CAP }, (_, i) => card(i)), doing: [card(99)], done: [] };
    expect(moveCard(full, 'card-99', 'todo')).toBe(full);
    expect(moveCard(full, 'card-99', 'doing')).toBe(full);
    expect(moveCard(full, 'card-99', 'done').done).toEqual([card(99)]);

    localStorage.setItem('vesk-widget-kanban-kanban-board', JSON.stringify(full));
    render(<KanbanBoard id="kanban-board" size="large" />);
    const add = screen.getByLabelText('add to Todo');
    fireEvent.change(add, { target: { value: 'one more' } });
    fireEvent.keyDown(add, { key: 'Enter' });
    expect(add).toHaveValue('');
    expect(stored('vesk-widget-kanban-kanban-board').todo).toHaveLength(COLUMN_CAP);
    const addDone = screen.getByLabelText('add to Done');
    fireEvent.change(addDone, { target: { value: '  shipped ' } });
    fireEvent.keyDown(addDone, { key: 'Enter' });
    expect(stored('vesk-widget-kanban-kanban-board').done.map((c: { title: string }) => c.title)).toEqual(['shipped']);
  });

  it('reads an unreadable board as three empty columns', () => {
    localStorage.setItem('vesk-widget-kanban-k', '{"todo": 1}');
    render(<KanbanBoard id="k" size="medium" />);
    expect(screen.getAllByText('empty')).toHaveLength(3);
  });
});
