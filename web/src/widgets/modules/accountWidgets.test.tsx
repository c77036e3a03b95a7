import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { activityAge, avatarColour, fileSize, initialsOf, readEvent, runTime, senderName } from '../logic/accounts';
import { groupOf, parseIcal, parseIcalDate, unfold, upcoming } from '../logic/ical';
import { imageUrlFor } from '../kit/avatarUrl';
import CiStatus, { loadRuns } from './CiStatus';
import GithubFeed from './GithubFeed';
import GmailInbox from './GmailInbox';
import GoogleCalendar, { fetchCalendar } from './GoogleCalendar';
import GoogleDrive from './GoogleDrive';

const json = (v: unknown, status = 200) => new Response(JSON.stringify(v), { status, headers: { 'Content-Type': 'application/json' } });

let fetchMock: ReturnType<typeof vi.fn>;
beforeEach(() => {
  localStorage.clear();
  fetchMock = vi.fn();
  vi.stubGlobal('fetch', fetchMock);
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('iCalendar', () => {
  const cal = (body: string) => `BEGIN:VCALENDAR\r\n${body}\r\nEND:VCALENDAR`;

  it('unfolds continuation lines, tab or space, dropping one at the start', () => {
    expect(unfold(' lost\nSUMMARY:Long\n\ttitle\n here')).toEqual(['SUMMARY:Longtitlehere']);
  });

  it.each([
    ['20250610', new Date(2025, 5, 10).getTime()],
    ['20250610T090000', new Date(2025, 5, 10, 9).getTime()],
    ['20250610T090000Z', Date.UTC(2025, 5, 10, 9)],
    ['2025-06-10', 0],
  ])('date %s', (v, t) => expect(parseIcalDate(v)).toBe(t));

  it('reads events, escapes, all-day, ids and default ends; drops untitled or undated ones', () => {
    const events = parseIcal(
      cal(
        [
          'BEGIN:VEVENT', 'SUMMARY:Stand\\, up\\nnow', 'LOCATION:Room\\, 2', 'DTSTART;VALUE=DATE:20250610', 'END:VEVENT',
          'BEGIN:VEVENT', 'UID:u-1', 'SUMMARY:Call', 'DTSTART;TZID=Europe/Paris:20250610T090000', 'DTEND:20250610T100000', 'END:VEVENT',
          'BEGIN:VEVENT', 'SUMMARY:No date', 'DTSTART:soon', 'END:VEVENT',
          'BEGIN:VEVENT', 'DTSTART;VALUE=DATE-TIME:20250611T080000', 'END:VEVENT',
          'BEGIN:VEVENT', 'SUMMARY:Second unnamed', 'DTSTART;VALUE=DATE-TIME:20250611T080000', 'END:VEVENT',
        ].join('\r\n'),
      ),
    );
    expect(events.map((e) => [e.id, e.title, e.allDay])).toEqual([
      ['ev-0', 'Stand, up now', true],
      ['u-1', 'Call', false],
      ['ev-1', 'Second unnamed', false],
    ]);
    expect(events[0].location).toBe('Room, 2');
    expect(events[1].start).toBe(new Date(2025, 5, 10, 9).getTime());
    expect(events[0].end - events[0].start).toBe(3_600_000);
  });

  it('joins folded lines of the properties it reads, and only those', () => {
    const events = parseIcal(
      cal(
        [
          'BEGIN:VEVENT',
          'DESCRIPTION:a long text whose fold',
          ' SUMMARY:looks like a property',
          'SUMMARY:Quarterly',
          '\t review',
          '  of plans',
          'DTSTART;TZID=Europe/Paris:20250610T0',
          ' 90000',
          'LOCATION:Room',
          ' 4',
          'END:VEVENT',
        ].join('\r\n'),
      ),
    );
    expect(events.map((e) => [e.title, e.location, e.start])).toEqual([['Quarterly review of plans', 'Room4', new Date(2025, 5, 10, 9).getTime()]]);
  });

  it('keeps events from an hour ago to 30 days ahead, and groups from local midnight', () => {
    const now = new Date(2025, 5, 10, 0, 30).getTime();
    const at = (minutes: number) => ({ id: `${minutes}`, title: 't', start: now + minutes * 60_000, end: 0, location: '', allDay: false });
    expect(upcoming([at(-61), at(-59), at(60 * 24 * 30)], now).map((e) => e.id)).toEqual(['-59']);
    expect(groupOf(now - 59 * 60_000, now)).toBe('Today');
    expect(groupOf(now + 24 * 3_600_000, now)).toBe('Tomorrow');
    expect(groupOf(now + 3 * 24 * 3_600_000, now)).toBe('This Week');
    expect(groupOf(now + 8 * 24 * 3_600_000, now)).toBe('Later');
  });

  it.each([
    ['the proxy refuses, the feed answers', [new Response('', { status: 502 }), new Response('BEGIN:VCALENDAR\nEND:VCALENDAR')], null],
    ['neither is a calendar', [new Response('<html>'), new Response('<html>')], 'Not a valid iCal feed'],
    ['the last fails with its status', [new Response('<html>'), new Response('', { status: 404 })], 'HTTP 404'],
  ])('%s', async (_n, answers, error) => {
    for (const a of answers) fetchMock.mockResolvedValueOnce(a);
    const got = fetchCalendar('https://calendar.example/basic.ics');
    if (error) await expect(got).rejects.toThrow(error);
    else await expect(got).resolves.toContain('BEGIN:VCALENDAR');
    expect(String(fetchMock.mock.calls[0][0])).toContain(`/raw?url=${encodeURIComponent('https://calendar.example/basic.ics')}`);
  });

  it('shows "All day" for an all-day event under Today', async () => {
    const d = new Date();
    const ymd = `${d.getFullYear()}${String(d.getMonth() + 1).padStart(2, '0')}${String(d.getDate()).padStart(2, '0')}`;
    localStorage.setItem('vesk-widget-google-calendar-url', 'https://calendar.example/basic.ics');
    fetchMock.mockResolvedValue(new Response(`BEGIN:VCALENDAR\nBEGIN:VEVENT\nSUMMARY:Holiday\nDTSTART;VALUE=DATE:${ymd}\nEND:VEVENT\nEND:VCALENDAR`));
    // Midnight may be more than an hour ago; keep the event in the window by looking just after it.
    vi.spyOn(Date, 'now').mockReturnValue(new Date(d.getFullYear(), d.getMonth(), d.getDate(), 0, 30).getTime());
    render(<GoogleCalendar id="google-calendar" size="medium" />);
    expect(await screen.findByText('All day')).toBeInTheDocument();
    expect(screen.getByText('1 upcoming')).toBeInTheDocument();
    expect(screen.getByTestId('calendar-group')).toHaveTextContent('Today');
  });
});

describe('mail', () => {
  it.each([
    ['"Doe, Jane Q" <jane@example.com>', 'Doe, Jane Q', 'DJ'],
    ['Kestrel <k@example.com>', 'Kestrel', 'KE'],
    ['plain@example.com', 'plain@example.com', 'PL'],
    ['"" <only@example.com>', '"" <only@example.com>', '""'],
  ])('from %s', (from, name, initials) => {
    expect(senderName(from)).toBe(name);
    if (initials !== '""') expect(initialsOf(senderName(from))).toBe(initials);
  });

  it('avatar colour follows the initials', () => expect(avatarColour('DJ')).toBe(avatarColour('DJ')));

  it('a 401 reads "Token expired — reconnect"; a failing message is dropped', async () => {
    localStorage.setItem('vesk-widget-gmail-inbox-token', 'tok');
    fetchMock.mockImplementation(async (url: string, init: RequestInit) => {
      expect(new Headers(init.headers).get('Authorization')).toBe('Bearer tok');
      if (url.includes('messages?')) return json({ messages: [{ id: 'a' }, { id: 'b' }] });
      if (url.includes('/messages/a')) return json({ id: 'a', threadId: 't1', snippet: 's', labelIds: ['UNREAD'], payload: { headers: [{ name: 'from', value: 'Ada <a@x>' }, { name: 'Subject', value: '' }] } });
      return new Response('', { status: 500 });
    });
    render(<GmailInbox id="gmail-inbox" size="medium" />);
    const items = await screen.findAllByTestId('mail-item');
    expect(items).toHaveLength(1);
    expect(items[0]).toHaveTextContent('(no subject)');
    expect(screen.getByText('1')).toBeInTheDocument(); // one unread in the header
    fetchMock.mockResolvedValue(new Response('', { status: 401 }));
    fireEvent.click(screen.getByTitle('Refresh'));
    expect(await screen.findByRole('alert')).toHaveTextContent('Token expired — reconnect');
    fireEvent.click(screen.getByTitle('Disconnect'));
    expect(screen.getByText('Connect Gmail')).toBeInTheDocument();
    expect(localStorage.getItem('vesk-widget-gmail-inbox-token')).toBeNull();
  });

  it('connects with a pasted token, trimmed, on Enter', async () => {
    fetchMock.mockResolvedValue(json({}));
    render(<GmailInbox id="gmail-inbox" size="small" />);
    const field = screen.getByPlaceholderText('Paste OAuth access token');
    expect(field).toHaveAttribute('type', 'password');
    fireEvent.change(field, { target: { value: '  tok  ' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(localStorage.getItem('vesk-widget-gmail-inbox-token')).toBe('tok');
    expect(await screen.findByText('inbox zero')).toBeInTheDocument();
  });
});

describe('drive', () => {
  it.each([[undefined, ''], ['0', ''], ['x', ''], ['512', '512B'], ['1536', '2K'], [String(1.5 * 1024 ** 2), '1.5M'], [String(3 * 1024 ** 3), '3.0G']])('size %s', (s, t) =>
    expect(fileSize(s)).toBe(t),
  );

  it('lists files with their age and size, a folder with its age only', async () => {
    localStorage.setItem('vesk-widget-google-drive-token', 'tok');
    const recent = new Date(Date.now() - 5 * 60_000).toISOString();
    fetchMock.mockResolvedValue(json({ files: [{ id: 'f', name: 'Plans', mimeType: 'application/vnd.google-apps.folder', modifiedTime: recent }, { id: 'g', name: 'deck.pdf', mimeType: 'application/pdf', modifiedTime: recent, size: '1536' }] }));
    render(<GoogleDrive id="google-drive" size="medium" />);
    const files = await screen.findAllByTestId('drive-file');
    expect(files[0]).toHaveTextContent(/5m$/);
    expect(files[1]).toHaveTextContent('5m · 2K');
    expect(files.map((f) => f.querySelector('svg')?.dataset.icon)).toEqual(['folder', 'file-text']);
    expect(screen.getByText('2 recent')).toBeInTheDocument();
  });
});

describe('code hosting', () => {
  const now = Date.parse('2025-06-10T12:00:00Z');
  const ev = (type: string, payload: unknown) => ({ id: '1', type, actor: { login: 'ada', avatar_url: 'https://avatars.githubusercontent.com/u/1' }, repo: { name: 'o/r' }, created_at: '2025-06-10T11:00:00Z', payload });

  it.each([
    ['PushEvent', { ref: 'refs/heads/main', commits: [{}] }, 'pushed 1 commit to main', 'https://github.com/o/r'],
    ['PushEvent', { ref: 'refs/heads/dev' }, 'pushed 0 commits to dev', 'https://github.com/o/r'],
    ['PullRequestEvent', { number: 7, pull_request: { title: 'Fix', html_url: 'https://github.com/o/r/pull/7' } }, 'updated PR #7: Fix', 'https://github.com/o/r/pull/7'],
    ['IssuesEvent', { action: 'opened', issue: { number: 3, title: '' } }, 'opened Issue #3', 'https://github.com/o/r'],
    ['IssueCommentEvent', { issue: { number: 3 }, comment: { html_url: 'https://github.com/o/r/issues/3#c' } }, 'commented on #3', 'https://github.com/o/r/issues/3#c'],
    ['CreateEvent', { ref_type: 'branch', ref: 'x' }, 'created branch x', 'https://github.com/o/r'],
    ['CreateEvent', {}, 'created ref', 'https://github.com/o/r'],
    ['DeleteEvent', { ref: 'x' }, 'deleted ref x', 'https://github.com/o/r'],
    ['ReleaseEvent', { release: { tag_name: 'v1' } }, 'released v1', 'https://github.com/o/r'],
    ['WatchEvent', {}, 'starred', 'https://github.com/o/r'],
  ])('%s reads %s', (type, payload, action, url) => {
    expect(readEvent(ev(type, payload), 'https://github.com', now)).toMatchObject({ action, url, time: '1h ago' });
  });

  it('drops unknown types and words ages', () => {
    expect(readEvent(ev('GollumEvent', {}), 'https://github.com', now)).toBeNull();
    expect(activityAge('nope', now)).toBe('');
    expect(activityAge('2025-06-01T12:00:00Z', now)).toBe('Jun 1');
  });

  it('admits avatars only from the listed https image origins', () => {
    expect(imageUrlFor('https://avatars.githubusercontent.com/u/1')).toBe('https://avatars.githubusercontent.com/u/1');
    expect(imageUrlFor('http://avatars.githubusercontent.com/u/1')).toBeNull();
    expect(imageUrlFor('https://evil.example/x.png')).toBeNull();
    expect(imageUrlFor('javascript:alert(1)')).toBeNull();
  });

  it.each([
    [{ status: 'completed', createdAt: '2025-06-10T10:00:00Z', updatedAt: '2025-06-10T11:02:05Z' }, '1h 2m'],
    [{ status: 'completed', createdAt: '2025-06-10T10:00:00Z', updatedAt: '2025-06-10T10:00:59Z' }, '59s'],
    [{ status: 'completed', createdAt: '2025-06-10T10:00:00Z', updatedAt: '2025-06-10T09:00:00Z' }, '0s'],
    [{ status: 'in_progress', createdAt: '2025-06-10T11:58:00Z', updatedAt: '' }, '2m ago'],
  ])('run time %#', (run, t) => expect(runTime(run, now)).toBe(t));

  it('merges the runs that answered and names the first repository that failed', async () => {
    fetchMock.mockImplementation(async (url: string) =>
      url.includes('/repos/a/one/')
        ? json({ workflow_runs: [{ id: 1, name: 'CI', status: 'completed', conclusion: 'success', head_commit: { message: 'First line\nmore' }, head_branch: 'main', created_at: '2025-06-10T10:00:00Z', updated_at: '2025-06-10T10:01:00Z' }] })
        : new Response('', { status: 404 }),
    );
    const { runs, failure } = await loadRuns(['a/one', 'b/two'], 'tok');
    expect(runs.map((r) => [r.title, r.repo])).toEqual([['First line', 'a/one']]);
    expect(failure).toBe('b/two: not found');
  });

  it('CiStatus: setup stores the token and repositories; disconnect keeps the list', async () => {
    fetchMock.mockResolvedValue(json({ workflow_runs: [] }));
    render(<CiStatus id="ci-status" size="medium" />);
    fireEvent.change(screen.getByPlaceholderText('Paste GitHub PAT (repo scope)'), { target: { value: ' pat ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save Token' }));
    expect(screen.getByText('Token saved. Add repos to monitor:')).toBeInTheDocument();
    for (const r of ['noslash', 'a/b/c', 'o/r', 'o/r']) {
      fireEvent.change(screen.getByPlaceholderText('owner/repo'), { target: { value: r } });
      fireEvent.keyDown(screen.getByPlaceholderText('owner/repo'), { key: 'Enter' });
    }
    expect(JSON.parse(localStorage.getItem('vesk-widget-ci-status-repos')!)).toEqual(['o/r']);
    fireEvent.click(screen.getByRole('button', { name: 'Done' }));
    expect(await screen.findByText('no workflow runs')).toBeInTheDocument();
    expect(screen.getByText('1 repo')).toBeInTheDocument();
    fireEvent.click(screen.getByTitle('Disconnect'));
    expect(localStorage.getItem('vesk-widget-github-token')).toBeNull();
    expect(localStorage.getItem('vesk-widget-ci-status-repos')).toBe('["o/r"]');
  });

  it('GithubFeed: a 404 says "User not found" and the user name is encoded', async () => {
    localStorage.setItem('vesk-widget-github-token', 'pat');
    localStorage.setItem('vesk-widget-github-username', 'a b');
    fetchMock.mockResolvedValue(new Response('', { status: 404 }));
    render(<GithubFeed id="github-feed" size="medium" />);
    expect(await screen.findByRole('alert')).toHaveTextContent('User not found');
    expect(String(fetchMock.mock.calls[0][0])).toContain('/users/a%20b/received_events?per_page=20');
    expect(new Headers(fetchMock.mock.calls[0][1].headers).get('Authorization')).toBe('token pat');
    await act(async () => undefined);
  });
});
