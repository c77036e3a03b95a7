// Readers for what the agent commands answer: each keeps only the fields the route reads, and
// anything of the wrong shape counts as missing rather than passing through as a cast.

export interface HealthPart {
  available: boolean;
  hint: string | null;
}

export interface HealthReport {
  openclaw: HealthPart;
  ollama: HealthPart & { models: string[] };
}

export interface ListedAgent {
  id: string;
  name: string;
  enabled: boolean;
}

export interface RunMetadata {
  profile: string;
  modelUsed: string;
  retryCount: number;
  durationMs: number;
}

export interface RunResult {
  status: string;
  stdout: string;
  stderr: string;
  metadata: RunMetadata | null;
}

type Obj = Record<string, unknown>;
const isObj = (v: unknown): v is Obj => typeof v === 'object' && v !== null && !Array.isArray(v);
const text = (v: unknown): string => (typeof v === 'string' ? v : '');
const textOrNull = (v: unknown): string | null => (typeof v === 'string' ? v : null);
const count = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

export function readTextList(v: unknown): string[] | null {
  return Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : null;
}

function readPart(v: unknown): HealthPart {
  return isObj(v) ? { available: v.available === true, hint: textOrNull(v.hint) } : { available: false, hint: null };
}

export function readHealthReport(v: unknown): HealthReport | null {
  if (!isObj(v)) return null;
  const ollama = readPart(v.ollama);
  const models = isObj(v.ollama) ? (readTextList(v.ollama.models) ?? []) : [];
  return { openclaw: readPart(v.openclaw), ollama: { ...ollama, models } };
}

export function readAgentList(v: unknown): ListedAgent[] {
  if (!Array.isArray(v)) return [];
  return v.filter(isObj).map((a) => ({ id: text(a.id), name: text(a.name), enabled: a.enabled !== false }));
}

export function readRunResult(v: unknown): RunResult {
  if (!isObj(v)) return { status: 'unknown', stdout: '', stderr: '', metadata: null };
  const m = v.metadata;
  return {
    status: text(v.status) || 'unknown',
    stdout: text(v.stdout),
    stderr: text(v.stderr),
    metadata: isObj(m)
      ? { profile: text(m.profile), modelUsed: text(m.modelUsed), retryCount: count(m.retryCount), durationMs: count(m.durationMs) }
      : null,
  };
}

/** A completion's text; a reply that is not text counts as no output. */
export function readCompletion(v: unknown): string {
  return text(v);
}
