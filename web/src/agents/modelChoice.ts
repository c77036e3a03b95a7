// Which local model answers a text: a family picked by keywords, then the first listed model
// that belongs to it, with the llama family standing in when the wanted one is missing.

export type ModelFamily = 'llama' | 'qwen3-coder' | 'llama-plutus' | (string & {});

export const CODER_KEYWORDS = ['code', 'rust', 'typescript', 'refactor', 'debug', 'compile', 'test', 'function', 'api'];
export const TRADING_KEYWORDS = ['trade', 'perp', 'btc', 'eth', 'position', 'funding', 'pnl', 'hyperliquid', 'risk'];

export const MODEL_CANDIDATES: Record<'llama' | 'qwen3-coder' | 'llama-plutus', string[]> = {
  llama: ['llama', 'llama3.2', 'llama3.1', 'llama3', 'llama2'],
  'qwen3-coder': ['qwen3-coder', 'qwen3', 'qwen2.5-coder', 'qwen2.5'],
  'llama-plutus': ['llama-plutus', 'plutus'],
};

export const FALLBACK_WARNINGS: Record<'qwen3-coder' | 'llama-plutus', string> = {
  'qwen3-coder': 'qwen3-coder not found, falling back to llama.',
  'llama-plutus': 'llama-plutus not found, falling back to llama.',
};

export interface ModelChoice {
  model: string;
  warning?: string;
}

/** Keywords match anywhere, inside other words too ("method" holds "eth"). */
export function pickModelFamily(text: string): ModelFamily {
  const lower = text.toLowerCase();
  if (CODER_KEYWORDS.some((w) => lower.includes(w))) return 'qwen3-coder';
  if (TRADING_KEYWORDS.some((w) => lower.includes(w))) return 'llama-plutus';
  return 'llama';
}

/** A listed name equal to a candidate, else one that starts with it and a tag separator; candidates in order. */
export function findModelByCandidates(models: readonly string[], candidates: readonly string[]): string | undefined {
  if (models.length === 0) return undefined;
  const lowered = models.map((m) => m.toLowerCase());
  for (const candidate of candidates) {
    const c = candidate.toLowerCase();
    const exact = lowered.indexOf(c);
    if (exact >= 0) return models[exact];
    const prefixed = lowered.findIndex((m) => m.startsWith(`${c}:`) || m.startsWith(`${c}-`) || m.startsWith(`${c}.`));
    if (prefixed >= 0) return models[prefixed];
  }
  return undefined;
}

export function resolveModelFamily(family: ModelFamily, models: readonly string[]): ModelChoice {
  const llamaModel = findModelByCandidates(models, MODEL_CANDIDATES.llama) ?? 'llama';
  const wanted = family === 'qwen3-coder' ? 'qwen3-coder' : family === 'llama-plutus' ? 'llama-plutus' : undefined;
  if (wanted) {
    const own = findModelByCandidates(models, MODEL_CANDIDATES[wanted]);
    return own !== undefined ? { model: own } : { model: llamaModel, warning: FALLBACK_WARNINGS[wanted] };
  }
  return { model: llamaModel };
}
