// Reading the answers of the mail, drive and code-hosting services, and their display texts.
import type { IconName } from '../../components/iconDrawings';
import { asRecord } from '../kit/read';
import { DAY_MS, JUST_NOW, monthDay, timeAgo } from '../../text/timeAgo';

const text = (v: unknown): string => (typeof v === 'string' ? v : '');

export const TOKEN_EXPIRED = 'TOKEN_EXPIRED';

/** Mail: the display name of a From value, without quotes; the whole value when none is left. */
export function senderName(from: string): string {
  const m = /^(.*?)\s*<[^>]*>\s*$/.exec(from);
  const name = (m ? m[1] : from).replace(/"/g, '').trim();
  return name === '' ? from : name;
}

export function initialsOf(name: string): string {
  const words = name.split(/\s+/).filter(Boolean);
  const picked = words.length >= 2 ? words[0][0] + words[1][0] : name.slice(0, 2);
  return picked.toUpperCase();
}

const AVATAR_COLOURS = ['var(--vk-accent-2)', 'var(--vk-bad)', 'var(--vk-warn)', 'var(--vk-good)', 'var(--vk-accent)', 'var(--vk-accent-2)'];

export function avatarColour(initials: string): string {
  let h = 0;
  for (let i = 0; i < initials.length; i += 1) h = (Math.imul(h, 31) + initials.charCodeAt(i)) | 0;
  return AVATAR_COLOURS[Math.abs(h) % 6];
}

/** Local hour and minute under a day, the weekday under a week, else month and day; "" unparseable. */
export function mailTime(date: string, now: number): string {
  const t = Date.parse(date);
  if (!Number.isFinite(t)) return '';
  const d = new Date(t);
  if (now - t < 86_400_000) return `${d.getHours()}:${String(d.getMinutes()).padStart(2, '0')}`;
  if (now - t < 7 * 86_400_000) return d.toLocaleDateString('en-US', { weekday: 'short' });
  return d.toLocaleDateString('en-US', { month: 'short', day: 'numeric' });
}

export interface MailItem {
  id: string;
  threadId: string;
  sender: string;
  senderInitials: string;
  subject: string;
  snippet: string;
  time: string;
  unread: boolean;
}

export function readMessage(reply: unknown, now: number): MailItem | null {
  const m = asRecord(reply);
  if (typeof m.id !== 'string') return null;
  const headers = Array.isArray(asRecord(m.payload).headers) ? (asRecord(m.payload).headers as unknown[]) : [];
  const header = (name: string) => text(asRecord(headers.find((h) => text(asRecord(h).name).toLowerCase() === name.toLowerCase())).value);
  const from = header('From');
  const sender = senderName(from);
  const labels = Array.isArray(m.labelIds) ? m.labelIds : [];
  return {
    id: m.id,
    threadId: text(m.threadId),
    sender,
    senderInitials: initialsOf(sender),
    subject: header('Subject') || '(no subject)',
    snippet: text(m.snippet),
    time: mailTime(header('Date'), now),
    unread: labels.includes('UNREAD'),
  };
}

/** Drive: icon and colour by the first word the type holds. */
export function fileLook(mimeType: string): { icon: IconName; colour: string } {
  const rules: [string[], IconName, string][] = [
    [['folder'], 'folder', 'var(--vk-accent-2)'],
    [['document'], 'file-text', 'var(--vk-accent-2)'],
    [['spreadsheet'], 'table', 'var(--vk-good)'],
    [['presentation'], 'monitor', 'var(--vk-warn)'],
    [['image'], 'image', 'var(--vk-accent)'],
    [['video'], 'film', 'var(--vk-bad)'],
    [['audio'], 'music', 'var(--vk-accent-2)'],
    [['pdf'], 'file-text', 'var(--vk-bad)'],
    [['zip', 'archive'], 'archive', 'var(--vk-warn)'],
  ];
  const hit = rules.find(([words]) => words.some((w) => mimeType.includes(w)));
  return hit ? { icon: hit[1], colour: hit[2] } : { icon: 'file', colour: 'var(--vk-fg-3)' };
}

export function fileAge(modified: string, now: number): string {
  const t = Date.parse(modified);
  if (!Number.isFinite(t)) return '';
  return timeAgo(t, now, { fresh: JUST_NOW, suffix: '', date: { fromMs: 7 * DAY_MS, format: monthDay } });
}

export function fileSize(size: string | undefined): string {
  if (size === undefined) return '';
  const n = Number(size);
  if (!Number.isFinite(n) || n <= 0) return '';
  if (n < 1024) return `${n}B`;
  if (n < 1024 ** 2) return `${Math.round(n / 1024)}K`;
  if (n < 1024 ** 3) return `${(n / 1024 ** 2).toFixed(1)}M`;
  return `${(n / 1024 ** 3).toFixed(1)}G`;
}

export interface DriveFile {
  id: string;
  name: string;
  mimeType: string;
  modifiedTime: string;
  size?: string;
  webViewLink: string;
}

export function readFiles(reply: unknown): DriveFile[] {
  const files = asRecord(reply).files;
  if (!Array.isArray(files)) return [];
  return files
    .map(asRecord)
    .filter((f) => typeof f.id === 'string')
    .map((f) => ({
      id: text(f.id),
      name: text(f.name),
      mimeType: text(f.mimeType),
      modifiedTime: text(f.modifiedTime),
      size: typeof f.size === 'string' ? f.size : undefined,
      webViewLink: text(f.webViewLink),
    }));
}

/** Ages of activity: "just now", "<n>m ago", "<n>h ago", "<n>d ago", else month and day. */
export function activityAge(at: string, now: number): string {
  const t = Date.parse(at);
  if (!Number.isFinite(t)) return '';
  return timeAgo(t, now, { fresh: JUST_NOW, date: { fromMs: 7 * DAY_MS, format: monthDay } });
}

export interface ActivityItem {
  id: string;
  actor: string;
  avatar: string;
  repo: string;
  time: string;
  action: string;
  url: string;
  icon: IconName;
  color: string;
}

/** One received event as an activity item, or null for a type the feed does not show. */
export function readEvent(raw: unknown, siteBase: string, now: number): ActivityItem | null {
  const e = asRecord(raw);
  const p = asRecord(e.payload);
  const repo = text(asRecord(e.repo).name);
  const repoPage = `${siteBase}/${repo}`;
  const titled = (head: string, title: string) => (title ? `${head}: ${title}` : head);
  let row: { action: string; url: string; icon: IconName; color: string };
  switch (e.type) {
    case 'PushEvent': {
      const n = Array.isArray(p.commits) ? p.commits.length : 0;
      row = { action: `pushed ${n} commit${n === 1 ? '' : 's'} to ${text(p.ref).replace('refs/heads/', '')}`, url: repoPage, icon: 'git-commit', color: 'var(--vk-accent)' };
      break;
    }
    case 'PullRequestEvent': {
      const pr = asRecord(p.pull_request);
      row = { action: titled(`${text(p.action) || 'updated'} PR #${String(p.number ?? '')}`, text(pr.title)), url: text(pr.html_url) || repoPage, icon: 'git-pull-request', color: 'var(--vk-accent-2)' };
      break;
    }
    case 'IssuesEvent': {
      const issue = asRecord(p.issue);
      row = { action: titled(`${text(p.action) || 'updated'} Issue #${String(issue.number ?? '')}`, text(issue.title)), url: text(issue.html_url) || repoPage, icon: 'alert-circle', color: 'var(--vk-bad)' };
      break;
    }
    case 'IssueCommentEvent':
      row = { action: `commented on #${String(asRecord(p.issue).number ?? '')}`, url: text(asRecord(p.comment).html_url) || repoPage, icon: 'chat', color: 'var(--vk-accent-2)' };
      break;
    case 'WatchEvent':
      row = { action: 'starred', url: repoPage, icon: 'star', color: 'var(--vk-warn)' };
      break;
    case 'ForkEvent':
      row = { action: 'forked', url: repoPage, icon: 'git-branch', color: 'var(--vk-fg-3)' };
      break;
    case 'CreateEvent': {
      const ref = text(p.ref);
      row = { action: `created ${text(p.ref_type) || 'ref'}${ref ? ` ${ref}` : ''}`, url: repoPage, icon: 'plus', color: 'var(--vk-good)' };
      break;
    }
    case 'DeleteEvent':
      row = { action: `deleted ${text(p.ref_type) || 'ref'} ${text(p.ref)}`, url: repoPage, icon: 'trash', color: 'var(--vk-bad)' };
      break;
    case 'ReleaseEvent': {
      const release = asRecord(p.release);
      row = { action: `released ${text(release.tag_name)}`, url: text(release.html_url) || repoPage, icon: 'tag', color: 'var(--vk-bad)' };
      break;
    }
    default:
      return null;
  }
  const actor = asRecord(e.actor);
  return { id: String(e.id ?? ''), actor: text(actor.login), avatar: text(actor.avatar_url), repo, time: activityAge(text(e.created_at), now), ...row };
}

export interface WorkflowRun {
  id: number | string;
  name: string;
  status: string;
  conclusion: string | null;
  title: string;
  branch: string;
  url: string;
  createdAt: string;
  updatedAt: string;
  repo: string;
}

export function readRuns(reply: unknown, repo: string): WorkflowRun[] {
  const runs = asRecord(reply).workflow_runs;
  if (!Array.isArray(runs)) return [];
  return runs.map(asRecord).map((r) => ({
    id: typeof r.id === 'number' || typeof r.id === 'string' ? r.id : '',
    name: text(r.name),
    status: text(r.status),
    conclusion: typeof r.conclusion === 'string' ? r.conclusion : null,
    title: text(r.display_title) || text(asRecord(r.head_commit).message).split('\n')[0] || text(r.name),
    branch: text(r.head_branch),
    url: text(r.html_url),
    createdAt: text(r.created_at),
    updatedAt: text(r.updated_at),
    repo,
  }));
}

export function runState(run: Pick<WorkflowRun, 'status' | 'conclusion'>): { label: string; colour: string; pulsing: boolean } {
  if (run.status !== 'completed') return { label: run.status === 'queued' ? 'queued' : 'running', colour: 'var(--vk-warn)', pulsing: true };
  switch (run.conclusion) {
    case 'success':
      return { label: 'passed', colour: 'var(--vk-accent)', pulsing: false };
    case 'failure':
      return { label: 'failed', colour: 'var(--vk-bad)', pulsing: false };
    case 'cancelled':
      return { label: 'cancelled', colour: 'var(--vk-fg-3)', pulsing: false };
    case 'skipped':
      return { label: 'skipped', colour: 'var(--vk-fg-4)', pulsing: false };
    default:
      return { label: run.conclusion ?? 'unknown', colour: 'var(--vk-fg-3)', pulsing: false };
  }
}

export function durationText(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  if (s < 60) return `${s}s`;
  if (s < 3_600) return `${Math.floor(s / 60)}m ${s % 60}s`;
  return `${Math.floor(s / 3_600)}h ${Math.floor((s % 3_600) / 60)}m`;
}

export function runTime(run: Pick<WorkflowRun, 'status' | 'createdAt' | 'updatedAt'>, now: number): string {
  const created = Date.parse(run.createdAt);
  if (!Number.isFinite(created)) return '';
  if (run.status === 'completed') {
    const updated = Date.parse(run.updatedAt);
    return Number.isFinite(updated) ? durationText((updated - created) / 1000) : '';
  }
  return timeAgo(created, now, { fresh: JUST_NOW });
}

/** A tracked repository: exactly one "/" between two non-empty names. */
export const isRepoName = (v: string) => /^[^/\s]+\/[^/\s]+$/.test(v);
