import { describe, expect, it } from 'vitest';
import { DAY_MS, JUST_NOW, monthDay, timeAgo, type AgeStyle } from './timeAgo';

const S = 1_000;
const M = 60 * S;
const H = 60 * M;
const NOW = Date.UTC(2026, 3, 20, 12, 0, 0);

// The styles the app's screens and widgets use, each at the edges where its text changes.
const AGENT_RUNS: AgeStyle = { round: true, roundSeconds: true, words: { m: ' min', h: ' hr' } };
const CHECKS: AgeStyle = { fresh: { underMs: 5 * S, text: 'Now' }, largest: 'm', round: true };
const SHORT: AgeStyle = { fresh: JUST_NOW, suffix: '' };
const FILES: AgeStyle = { fresh: JUST_NOW, suffix: '', date: { fromMs: 7 * DAY_MS, format: monthDay } };

describe('time ago', () => {
  it.each<[string, AgeStyle, number, string]>([
    ['counts seconds, minutes, hours, days, floored', {}, 59.9 * S, '59s ago'],
    ['', {}, 119 * S, '1m ago'],
    ['', {}, 59 * M + 59 * S, '59m ago'],
    ['', {}, 23 * H + 59 * M, '23h ago'],
    ['', {}, 49 * H, '2d ago'],
    ['an age below zero is none', {}, -5 * M, '0s ago'],
    ['rounded from the unit below (the agents\' runs)', AGENT_RUNS, 59.4 * S, '59s ago'],
    ['', AGENT_RUNS, 59.5 * S, '1 min ago'],
    ['', AGENT_RUNS, 89.5 * S, '2 min ago'],
    ['', AGENT_RUNS, 59 * M + 30 * S, '1 hr ago'],
    ['', AGENT_RUNS, 36 * H, '2d ago'],
    ['a check: Now, floored seconds, then rounded minutes and no hours', CHECKS, 4.9 * S, 'Now'],
    ['', CHECKS, 59.9 * S, '59s ago'],
    ['', CHECKS, 90 * S, '2m ago'],
    ['', CHECKS, 3 * H, '180m ago'],
    ['minutes from 0 (the feed reader)', { smallest: 'm' }, 30 * S, '0m ago'],
    ['hours at most (DEX volume)', { largest: 'h' }, 50 * H, '50h ago'],
    ['just now, then bare units', SHORT, 59 * S, 'just now'],
    ['', SHORT, 61 * S, '1m'],
    ['', SHORT, 25 * H, '1d'],
    ['a date from a week on', FILES, 6 * DAY_MS + 23 * H, '6d'],
    ['', FILES, 7 * DAY_MS, monthDay(NOW - 7 * DAY_MS)],
  ])('%s (%#)', (_why, style, age, expected) => {
    expect(timeAgo(NOW - age, NOW, style)).toBe(expected);
  });
});
