// The one "time ago" formatter. Screens and widgets differ only in their style: which units
// they count, how they round, the words they use and when they give a date instead.

type Unit = 's' | 'm' | 'h' | 'd';

export interface AgeStyle {
  /** Younger than `underMs`: this text ("just now", "Now") in place of a count. */
  fresh?: { underMs: number; text: string };
  /** The smallest unit counted: seconds (default), or minutes from 0 ("0m ago"). */
  smallest?: 's' | 'm';
  /** The largest unit counted (default days); an older age goes on counting in it. */
  largest?: 'm' | 'h' | 'd';
  /** Minutes and up rounded from the count of the unit below, not floored. */
  round?: boolean;
  /** Seconds rounded, not floored. */
  roundSeconds?: boolean;
  /** The unit's word after its count (default "s", "m", "h", "d"). */
  words?: Partial<Record<Unit, string>>;
  /** After the count and its word (default " ago"). */
  suffix?: string;
  /** From `fromMs` on, the date instead, in this form. */
  date?: { fromMs: number; format: (at: number) => string };
}

/** Under a minute: "just now". */
export const JUST_NOW = { underMs: 60_000, text: 'just now' } as const;

export const DAY_MS = 86_400_000;

let monthDayFormat: Intl.DateTimeFormat | null = null;
/** "Apr 5": the date form of ages past their counting. */
export function monthDay(at: number): string {
  monthDayFormat ??= new Intl.DateTimeFormat('en-US', { month: 'short', day: 'numeric' });
  return monthDayFormat.format(at);
}

// Each unit with its size in the one below it.
const STEPS: ReadonlyArray<[Unit, number]> = [
  ['m', 60],
  ['h', 60],
  ['d', 24],
];

/** How long ago `at` was at `now`, in `style`; an age below zero counts as zero. */
export function timeAgo(at: number, now: number, style: AgeStyle = {}): string {
  const ms = Math.max(0, now - at);
  if (style.fresh && ms < style.fresh.underMs) return style.fresh.text;
  if (style.date && ms >= style.date.fromMs) return style.date.format(at);
  const largest = style.largest ?? 'd';
  const say = (count: number, unit: Unit) => `${count}${style.words?.[unit] ?? unit}${style.suffix ?? ' ago'}`;
  const seconds = ms / 1_000;
  let count = style.roundSeconds ? Math.round(seconds) : Math.floor(seconds);
  if ((style.smallest ?? 's') === 's' && count < 60) return say(count, 's');
  for (let i = 0; i < STEPS.length; i += 1) {
    const [unit, size] = STEPS[i];
    // Floored counts are the same taken from the age or from the unit below; rounded ones are
    // taken from the unit below, as their texts promise.
    count = style.round ? Math.round(count / size) : Math.floor(count / size);
    const next = STEPS[i + 1];
    if (unit === largest || !next || count < next[1]) return say(count, unit);
  }
  return say(count, 'd');
}
