import { useEffect, useState } from 'react';
import { fetchWithin, firstOf, Icon, isRecord, NUMERIC, Shimmer, smallButton, usePoll, useStripForm, WidgetBody, type WidgetProps } from '../kit';
import { LLM_BASE_URL } from '../../services/origins';
import { JUST_NOW, timeAgo } from '../../text/timeAgo';

export interface LlmModel {
  name: string;
  size?: number;
  modified_at?: string;
  parameter_size?: string;
}

export interface ModelList {
  models: LlmModel[];
  loaded: Set<string>;
}

// A server that stops answering shows as offline within 30 s: the next poll starts at most 20 s
// after it went down, and its list request gives up after 10 s.
export const POLL_MS = 20_000;
export const LIST_LIMIT_MS = 10_000;
const TEST_PROMPT = 'Say hello in 5 words.';

/** More models than anyone installs; a longer answer is cut before it is drawn. */
export const MODELS_SHOWN = 50;

/** The entries of a `models` answer that name a model; a non-list gives none. */
export function readModels(answer: unknown): LlmModel[] {
  if (!isRecord(answer) || !Array.isArray(answer.models)) return [];
  const out: LlmModel[] = [];
  for (const m of firstOf(answer.models, MODELS_SHOWN)) {
    if (!isRecord(m) || typeof m.name !== 'string') continue;
    const details = isRecord(m.details) ? m.details : {};
    out.push({
      name: m.name,
      size: typeof m.size === 'number' && Number.isFinite(m.size) ? m.size : undefined,
      modified_at: typeof m.modified_at === 'string' ? m.modified_at : undefined,
      parameter_size: typeof details.parameter_size === 'string' ? details.parameter_size : undefined,
    });
  }
  return out;
}

async function fetchModelList(): Promise<ModelList> {
  const [tags, ps] = await Promise.all([
    fetchWithin(`${LLM_BASE_URL}/api/tags`, async (r) => {
      if (!r.ok) throw new Error(`HTTP ${r.status}`);
      return (await r.json()) as unknown;
    }, { limitMs: LIST_LIMIT_MS }),
    fetchWithin(`${LLM_BASE_URL}/api/ps`, (r) => (r.ok ? r.json() : Promise.resolve(null)), { limitMs: LIST_LIMIT_MS }).catch(() => null),
  ]);
  const models = readModels(tags);
  return { models, loaded: new Set(readModels(ps).map((m) => m.name)) };
}

export function modelSize(bytes: number): string {
  if (bytes >= 1e9) return `${(bytes / 1e9).toFixed(1)} GB`;
  if (bytes >= 1e6) return `${(bytes / 1e6).toFixed(0)} MB`;
  return `${(bytes / 1e3).toFixed(0)} KB`;
}

export function modelAge(iso: string, now = Date.now()): string {
  const t = Date.parse(iso);
  if (!Number.isFinite(t)) return '';
  return timeAgo(t, now, { fresh: JUST_NOW });
}

type TestResult = { name: string; text: string };

export default function ModelStatus({ size }: WidgetProps) {
  const poll = usePoll(fetchModelList, POLL_MS);
  const strip = useStripForm();
  const [testing, setTesting] = useState<string | null>(null);
  const [result, setResult] = useState<TestResult | null>(null);

  useEffect(() => {
    if (!result) return;
    const t = setTimeout(() => setResult(null), 3000);
    return () => clearTimeout(t);
  }, [result]);

  const test = async (name: string) => {
    if (testing === name) return;
    setTesting(name);
    const started = performance.now();
    try {
      const body = await fetchWithin(
        `${LLM_BASE_URL}/api/generate`,
        async (res) => {
          if (!res.ok) throw new Error(`HTTP ${res.status}`);
          return (await res.json()) as unknown;
        },
        { init: { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ model: name, prompt: TEST_PROMPT, stream: false }) } },
      );
      const tokens = isRecord(body) && typeof body.eval_count === 'number' ? body.eval_count : 0;
      setResult({ name, text: `${tokens}t · ${Math.round(performance.now() - started)}ms` });
      poll.refresh();
    } catch {
      setResult({ name, text: 'failed' });
    } finally {
      setTesting(null);
    }
  };

  if (poll.loading) {
    return (
      <WidgetBody size={size}>
        <Shimmer height={40} />
        <Shimmer height={40} />
        <Shimmer height={40} />
      </WidgetBody>
    );
  }
  // A failed poll empties the lists; the next good one fills them again.
  const list = poll.error || !poll.data ? { models: [], loaded: new Set<string>() } : poll.data;
  if (list.models.length === 0) {
    // In the strip's 60 px tile the mark, the words and the retry sit on one row.
    return (
      <WidgetBody size={size} style={{ alignItems: 'center', justifyContent: 'center', textAlign: strip ? 'left' : 'center', flexDirection: strip ? 'row' : 'column' }}>
        <span aria-hidden="true" style={{ display: 'flex', color: 'var(--vk-warn)' }}><Icon name="alert-triangle" size={20} /></span>
        <span style={{ display: 'flex', flexDirection: 'column', alignItems: strip ? 'flex-start' : 'center', flex: strip ? 1 : undefined, minWidth: 0 }}>
          <span style={{ color: 'var(--vk-fg-1)' }}>Ollama offline</span>
          <span style={{ ...NUMERIC, fontSize: 10, color: 'var(--vk-fg-4)' }}>run `ollama serve`</span>
        </span>
        {poll.error && (
          <button type="button" style={strip ? { ...smallButton, minHeight: 24 } : smallButton} disabled={poll.busy} onClick={poll.refresh}>
            {poll.busy ? 'checking…' : 'Retry'}
          </button>
        )}
      </WidgetBody>
    );
  }
  return (
    <WidgetBody size={size}>
      <div className="cyber-scroll" style={{ overflowY: 'auto', display: 'flex', flexDirection: 'column', gap: 3 }}>
        {list.models.map((m) => {
          const loaded = list.loaded.has(m.name);
          const details = [m.size !== undefined ? modelSize(m.size) : null, m.parameter_size ?? null, m.modified_at ? modelAge(m.modified_at) || null : null].filter((x): x is string => x !== null);
          return (
            <button
              key={m.name}
              type="button"
              data-model={m.name}
              title={loaded ? 'Loaded in memory — click to test' : 'Click to test'}
              onClick={() => void test(m.name)}
              style={{ display: 'flex', alignItems: 'center', gap: 6, padding: '4px 6px', background: 'var(--vk-bg-1)', border: 'none', borderRadius: 6, color: 'var(--vk-fg-2)', cursor: 'pointer', textAlign: 'left', opacity: testing === m.name ? 0.5 : 1 }}
            >
              <span style={{ width: 7, height: 7, borderRadius: '50%', flexShrink: 0, background: loaded ? 'var(--vk-accent)' : 'var(--vk-fg-4)', boxShadow: loaded ? '0 0 6px var(--vk-accent)' : 'none' }} />
              <span style={{ flex: 1, minWidth: 0 }}>
                <span style={{ display: 'block', color: 'var(--vk-fg-1)', overflow: 'hidden', textOverflow: 'ellipsis', whiteSpace: 'nowrap' }}>{m.name}</span>
                {size !== 'small' && details.length > 0 && <span style={{ display: 'block', fontSize: 10, color: 'var(--vk-fg-4)' }}>{details.join(' · ')}</span>}
              </span>
              {testing === m.name ? (
                <span style={{ fontSize: 10, color: 'var(--vk-fg-3)' }}>testing…</span>
              ) : result?.name === m.name ? (
                <span data-test-result style={{ ...NUMERIC, fontSize: 10, color: result.text === 'failed' ? 'var(--vk-bad)' : 'var(--vk-accent)' }}>{result.text}</span>
              ) : null}
            </button>
          );
        })}
      </div>
      <div style={{ display: 'flex', justifyContent: 'space-between', fontSize: 10, color: 'var(--vk-fg-4)' }}>
        <span>{list.models.length} {list.models.length === 1 ? 'model' : 'models'}</span>
        <span><span style={{ color: 'var(--vk-accent)' }}>●</span> {list.loaded.size} loaded</span>
      </div>
    </WidgetBody>
  );
}
