// The page's console as a feed: the four methods are wrapped once, for the rest of the page's
// life, and their entries kept in one buffer that every mounted console view reads.

export type ConsoleLevel = 'INFO' | 'WARN' | 'ERROR';
export interface ConsoleEntry {
  n: number;
  time: string;
  level: ConsoleLevel;
  message: string;
}

export const CONSOLE_CAP = 100;
const LEVELS = { log: 'INFO', info: 'INFO', warn: 'WARN', error: 'ERROR' } as const;
type Method = keyof typeof LEVELS;

type Listener = (entries: readonly ConsoleEntry[]) => void;

// A call costs one small record: its text and time are made only for the entries still in the
// buffer when the views are told, once per microtask.
interface RawEntry {
  n: number;
  at: number;
  level: ConsoleLevel;
  args: unknown[];
  shown?: ConsoleEntry;
}

const feed = {
  installed: false,
  raw: [] as RawEntry[],
  next: 1,
  listeners: new Set<Listener>(),
  scheduled: false,
  delivering: false,
};

function part(arg: unknown): string {
  if (arg instanceof Error) return arg.message;
  if (typeof arg === 'object' && arg !== null) {
    try {
      const json = JSON.stringify(arg);
      if (json !== undefined) return json;
    } catch {
      // Circular or otherwise not JSON: its plain text form.
    }
  }
  return String(arg);
}

export function formatConsoleArgs(args: readonly unknown[]): string {
  return args.map(part).join(' ');
}

let clockSecond = -1;
let clockText = '';
function clock(at: number): string {
  const second = Math.floor(at / 1000);
  if (second !== clockSecond) {
    const d = new Date(at);
    const p = (x: number) => String(x).padStart(2, '0');
    clockSecond = second;
    clockText = `${p(d.getHours())}:${p(d.getMinutes())}:${p(d.getSeconds())}`;
  }
  return clockText;
}

function shown(e: RawEntry): ConsoleEntry {
  if (!e.shown) {
    e.shown = { n: e.n, time: clock(e.at), level: e.level, message: formatConsoleArgs(e.args) };
    e.args = [];
  }
  return e.shown;
}

function trim() {
  if (feed.raw.length > CONSOLE_CAP) feed.raw = feed.raw.slice(-CONSOLE_CAP);
}

// One delivery per microtask: a burst of logging costs one render per view, and a view that
// logs while it is told of entries cannot feed itself.
function deliver() {
  feed.scheduled = false;
  trim();
  const snapshot = feed.raw.map(shown);
  feed.delivering = true;
  try {
    for (const l of [...feed.listeners]) l(snapshot);
  } finally {
    feed.delivering = false;
  }
}

function record(level: ConsoleLevel, args: unknown[]) {
  if (feed.delivering) return;
  feed.raw.push({ n: feed.next++, at: Date.now(), level, args });
  // Trimmed in steps, not at every call.
  if (feed.raw.length >= CONSOLE_CAP * 4) trim();
  if (!feed.scheduled && feed.listeners.size > 0) {
    feed.scheduled = true;
    queueMicrotask(deliver);
  }
}

/** Wraps the console's methods the first time it is called; later calls do nothing. */
export function installConsoleHooks(): void {
  if (feed.installed) return;
  feed.installed = true;
  for (const method of Object.keys(LEVELS) as Method[]) {
    const original = console[method].bind(console);
    const level = LEVELS[method];
    console[method] = (...args: unknown[]) => {
      try {
        record(level, args);
      } catch {
        // The console keeps working whatever recording does.
      }
      original(...args);
    };
  }
}

export function consoleEntries(): readonly ConsoleEntry[] {
  trim();
  return feed.raw.map(shown);
}

export function subscribeConsole(listener: Listener): () => void {
  feed.listeners.add(listener);
  return () => feed.listeners.delete(listener);
}

export function clearConsole(): void {
  feed.raw = [];
  if (!feed.scheduled) {
    feed.scheduled = true;
    queueMicrotask(deliver);
  }
}
