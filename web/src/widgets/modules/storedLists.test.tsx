// Every widget that keeps a list reads it entry by entry: an entry of an unexpected shape (an
// older or newer version's, an outside edit) is kept aside and never deleted, the readable ones
// still show, and a value read with loss is not written back when the widget mounts.
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { ReactElement } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { localDate, setAsideKey } from '../kit';
import Bookmarks from './Bookmarks';
import CalendarAgenda from './CalendarAgenda';
import CiStatus, { CI_REPOS_KEY } from './CiStatus';
import DailyStandup from './DailyStandup';
import FileDrop from './FileDrop';
import HabitStreak from './HabitStreak';
import KanbanBoard from './KanbanBoard';
import ProjectTracker from './ProjectTracker';
import PromptLibrary from './PromptLibrary';
import QuickActions from './QuickActions';
import QuickNotes from './QuickNotes';
import ScreenshotTool from './ScreenshotTool';
import TokenUsage from './TokenUsage';
import TotpVault from './TotpVault';
import VoiceMemos from './VoiceMemos';

afterEach(() => localStorage.clear());

const soon = Date.now() + 3_600_000;
const today = localDate(new Date());
const deleteFirst = (title = 'Delete') => {
  fireEvent.click(screen.getAllByTitle(title)[0]);
};

interface Row {
  name: string;
  widget: () => ReactElement;
  key: string;
  /** One readable entry, shown as `shows`, and odd ones carrying "ODD". */
  stored: unknown;
  shows: string;
  /** The parts kept aside. */
  aside: unknown[];
  /** A change by the user, after which the odd entries must still be kept. */
  change: () => void | Promise<void>;
  before?: () => void;
}

const rows: Row[] = [
  {
    name: 'TotpVault: a secret of null',
    widget: () => <TotpVault id="totp-vault" size="medium" />,
    key: 'vesk-widget-totp-totp-vault',
    stored: [{ id: 't1', service: 'Mail', secret: 'JBSWY3DPEHPK3PXP' }, { id: 't2', service: 'ODD bank', secret: null }],
    shows: 'Mail',
    aside: [{ id: 't2', service: 'ODD bank', secret: null }],
    change: () => deleteFirst(),
  },
  {
    name: 'QuickNotes: a time written as text',
    widget: () => <QuickNotes id="notes" size="medium" />,
    key: 'vesk-quicknotes-notes',
    stored: [{ id: 'n1', text: 'Groceries', updatedAt: 1 }, { id: 'n2', text: 'ODD', updatedAt: 'yesterday' }],
    shows: 'Groceries',
    aside: [{ id: 'n2', text: 'ODD', updatedAt: 'yesterday' }],
    change: () => {
      fireEvent.click(screen.getByTitle('New note'));
    },
  },
  {
    name: 'Bookmarks: one without a title, and a number',
    widget: () => <Bookmarks id="bookmarks" size="medium" />,
    key: 'vesk-bookmarks-bookmarks',
    stored: [{ id: 'b1', url: 'https://docs.example', title: 'docs.example', tag: 'Unsorted' }, { id: 'b2', url: 'https://ODD.example' }, 7],
    shows: 'docs.example',
    aside: [{ id: 'b2', url: 'https://ODD.example' }, 7],
    change: () => deleteFirst(),
  },
  {
    name: 'CalendarAgenda: a start written as text',
    widget: () => <CalendarAgenda id="calendar-agenda" size="medium" />,
    key: 'vesk-widget-calendar-agenda',
    stored: [
      { id: 'e1', title: 'Standup call', start: soon, durationMin: 30, category: 'work' },
      { id: 'e2', title: 'ODD', start: 'tomorrow', durationMin: 30, category: 'work' },
    ],
    shows: 'Standup call',
    aside: [{ id: 'e2', title: 'ODD', start: 'tomorrow', durationMin: 30, category: 'work' }],
    change: () => deleteFirst(),
  },
  {
    name: 'HabitStreak: days of null',
    widget: () => <HabitStreak id="habit-streak" size="medium" />,
    key: 'vesk-widget-habits-habit-streak',
    stored: [{ id: 'h1', name: 'Run', color: 'red', done: {} }, { id: 'h2', name: 'ODD', color: 'red', done: null }],
    shows: 'Run',
    aside: [{ id: 'h2', name: 'ODD', color: 'red', done: null }],
    change: () => deleteFirst(),
  },
  {
    name: 'ProjectTracker: a priority it does not know',
    widget: () => <ProjectTracker id="project-tracker" size="medium" />,
    key: 'vesk-widget-projects-project-tracker',
    stored: [
      { id: 'p1', name: 'Launch', deadline: null, priority: 'med', tasks: [] },
      { id: 'p2', name: 'ODD', deadline: null, priority: 'urgent', tasks: [] },
    ],
    shows: 'Launch',
    aside: [{ id: 'p2', name: 'ODD', deadline: null, priority: 'urgent', tasks: [] }],
    change: () => deleteFirst(),
  },
  {
    name: 'KanbanBoard: a card without a title, and a column that is no list',
    widget: () => <KanbanBoard id="kanban-board" size="medium" />,
    key: 'vesk-widget-kanban-kanban-board',
    stored: { todo: [{ id: 'c1', title: 'Write docs' }], doing: [{ id: 'c2', description: 'ODD' }], done: 'ODD' },
    shows: 'Write docs',
    aside: [{ doing: { id: 'c2', description: 'ODD' } }, { done: 'ODD' }],
    change: () => deleteFirst(),
  },
  {
    name: 'DailyStandup: a day of another shape',
    widget: () => <DailyStandup id="daily-standup" size="medium" />,
    key: 'vesk-widget-daily-standup',
    stored: { [today]: { date: today, yesterday: '', today: 'Ship the release', blockers: '', updatedAt: 1 }, '2020-01-01': { date: 'ODD' } },
    shows: 'Ship the release',
    aside: [{ '2020-01-01': { date: 'ODD' } }],
    change: () => {
      const field = screen.getByPlaceholderText('Anything blocking you?');
      fireEvent.change(field, { target: { value: 'none' } });
      fireEvent.blur(field);
    },
  },
  {
    name: 'PromptLibrary: a category it does not know',
    widget: () => <PromptLibrary id="prompt-library" size="medium" />,
    key: 'vesk-widget-prompt-library',
    stored: [{ id: 'q1', title: 'Summarise thread', text: 'Sum up', category: 'Research' }, { id: 'q2', title: 'ODD', text: 'x', category: 'Poetry' }],
    shows: 'Summarise thread',
    aside: [{ id: 'q2', title: 'ODD', text: 'x', category: 'Poetry' }],
    change: () => deleteFirst(),
  },
  {
    name: 'TokenUsage: counts written as text',
    widget: () => <TokenUsage id="token-usage" size="large" />,
    key: 'vesk-widget-token-usage',
    stored: [{ id: 'u1', model: 'claude-haiku', prompt: 1000, completion: 1000, ts: Date.now() }, { id: 'u2', model: 'ODD', prompt: '1k', completion: 0, ts: 1 }],
    shows: '2.0K',
    aside: [{ id: 'u2', model: 'ODD', prompt: '1k', completion: 0, ts: 1 }],
    change: () => {
      fireEvent.click(screen.getByTitle('Log usage'));
      fireEvent.change(screen.getByLabelText('Prompt tokens'), { target: { value: '10' } });
      fireEvent.change(screen.getByLabelText('Completion tokens'), { target: { value: '5' } });
      fireEvent.click(screen.getByText('Log'));
    },
  },
  {
    name: 'QuickActions: an action without a command',
    widget: () => <QuickActions id="quick-actions" size="medium" />,
    key: 'vesk-widget-quickactions-quick-actions',
    stored: [{ id: 'a1', label: 'Open Docs', icon: 'D', command: 'open-search' }, { id: 'a2', label: 'ODD', icon: 'O' }],
    shows: 'Open Docs',
    aside: [{ id: 'a2', label: 'ODD', icon: 'O' }],
    change: () => {
      fireEvent.contextMenu(screen.getByText('Open Docs'));
      fireEvent.click(screen.getByTitle('Remove'));
    },
  },
  {
    name: 'VoiceMemos: a length written as text',
    widget: () => <VoiceMemos id="voice-memos" size="medium" />,
    key: 'vesk-widget-voicememos-voice-memos',
    stored: [{ id: 'm1', name: 'Memo one', duration: 3, timestamp: 1 }, { id: 'm2', name: 'ODD', duration: '3s', timestamp: 1 }],
    shows: 'Memo one',
    aside: [{ id: 'm2', name: 'ODD', duration: '3s', timestamp: 1 }],
    change: async () => {
      deleteFirst();
      await waitFor(() => expect(screen.queryByText('Memo one')).toBeNull());
    },
  },
  {
    name: 'FileDrop: a file without a size',
    widget: () => <FileDrop id="file-drop" size="medium" />,
    key: 'vesk-widget-filedrop-file-drop',
    stored: [{ id: 'f1', name: 'report.pdf', size: 10, type: 'application/pdf', timestamp: 1 }, { id: 'f2', name: 'ODD.txt', type: 'text/plain', timestamp: 1 }],
    shows: 'report.pdf',
    aside: [{ id: 'f2', name: 'ODD.txt', type: 'text/plain', timestamp: 1 }],
    change: () => deleteFirst('Remove'),
  },
  {
    name: 'ScreenshotTool: a capture without its image',
    widget: () => <ScreenshotTool id="screenshot-tool" size="medium" />,
    key: 'vesk-widget-screenshots-screenshot-tool',
    stored: [{ id: 's1', dataUrl: 'data:image/png;base64,AAAA', timestamp: 1 }, { id: 's2', timestamp: 1, note: 'ODD' }],
    shows: '1/10',
    aside: [{ id: 's2', timestamp: 1, note: 'ODD' }],
    change: () => {
      fireEvent.click(document.querySelector('[data-capture="s1"]')!);
      fireEvent.click(screen.getByTitle('Delete'));
    },
  },
  {
    name: 'CiStatus: a repository that is a number',
    widget: () => <CiStatus id="ci-status" size="medium" />,
    key: CI_REPOS_KEY,
    before: () => localStorage.setItem('vesk-widget-github-token', 'ghp_test'),
    stored: ['ada/engine', 404],
    shows: 'ada/engine',
    aside: [404],
    change: () => {
      fireEvent.click(screen.getByTitle('Settings'));
      fireEvent.click(screen.getByLabelText('Remove ada/engine'));
    },
  },
];

const asideOf = (key: string): unknown[] => (JSON.parse(localStorage.getItem(setAsideKey(key)) ?? '[]') as { value: unknown }[]).map((e) => e.value);

describe('a stored list with one odd entry', () => {
  it.each(rows)('$name: shows the rest, keeps the odd ones aside, and loses none on a change', async (row) => {
    row.before?.();
    const raw = JSON.stringify(row.stored);
    localStorage.setItem(row.key, raw);
    const first = render(row.widget());
    expect((await screen.findAllByText(row.shows, { exact: false }))[0]).toBeInTheDocument();
    expect(document.body.textContent).not.toContain('ODD');
    expect(screen.getByRole('note')).toHaveTextContent(`${row.aside.length === 1 ? '1 saved entry' : `${row.aside.length} saved entries`} could not be read`);
    // Mounting wrote nothing over what was stored.
    expect(localStorage.getItem(row.key)).toBe(raw);
    expect(asideOf(row.key)).toEqual(row.aside);

    await row.change();
    expect(localStorage.getItem(row.key)).not.toBe(raw);
    expect(localStorage.getItem(row.key)).not.toContain('ODD');
    first.unmount();

    // A second mount reads the same entries again: each is kept once.
    render(row.widget());
    expect(asideOf(row.key)).toEqual(row.aside);
    expect(screen.getByRole('note')).toBeInTheDocument();
  });

  it.each([
    ['not JSON at all', '[{"id": "t1",', ['[{"id": "t1",']],
    ['an object where a list belongs', '{"id":"t1"}', [{ id: 't1' }]],
  ])('keeps a vault that is %s aside whole, and shows it empty', (_, raw, aside) => {
    localStorage.setItem('vesk-widget-totp-totp-vault', raw);
    render(<TotpVault id="totp-vault" size="medium" />);
    expect(screen.getByText(/vault empty/)).toBeInTheDocument();
    expect(localStorage.getItem('vesk-widget-totp-totp-vault')).toBe(raw);
    expect(asideOf('vesk-widget-totp-totp-vault')).toEqual(aside);
  });

  it('writes a list read whole back at mount, and sets nothing aside', () => {
    const vault = [{ id: 't1', service: 'Mail', secret: 'JBSWY3DPEHPK3PXP' }];
    localStorage.setItem('vesk-widget-totp-totp-vault', ` ${JSON.stringify(vault)} `);
    render(<TotpVault id="totp-vault" size="medium" />);
    expect(localStorage.getItem('vesk-widget-totp-totp-vault')).toBe(JSON.stringify(vault));
    expect(localStorage.getItem(setAsideKey('vesk-widget-totp-totp-vault'))).toBeNull();
    expect(screen.queryByRole('note')).toBeNull();
  });
});
