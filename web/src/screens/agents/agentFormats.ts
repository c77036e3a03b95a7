// The texts and colours of the agents screen's run history.
import { timeAgo } from '../../text/timeAgo';

export interface AgentModel {
  id: string;
  name: string;
  description: string;
  local: boolean;
}

export const AGENT_MODELS: readonly AgentModel[] = [
  { id: 'llama', name: 'Llama 3.1', description: 'Meta open-weight LLM, 8B local', local: true },
  { id: 'qwen', name: 'Qwen 2.5', description: 'Alibaba multilingual model, 7B local', local: true },
  { id: 'gemma', name: 'Gemma 2', description: 'Google lightweight model, 9B local', local: true },
  { id: 'mistral', name: 'Mistral', description: 'Mistral AI, 7B local inference', local: true },
  { id: 'claude', name: 'Claude', description: 'Anthropic via API (online required)', local: false },
  { id: 'gpt4', name: 'GPT-4o', description: 'OpenAI via API (online required)', local: false },
];

export const MIN_CONCURRENT = 1;
export const MAX_CONCURRENT = 8;

/** "-" without a positive duration; "999ms"; "1.2s". */
export function durationText(durationMs: number | null | undefined): string {
  if (typeof durationMs !== 'number' || !(durationMs > 0)) return '-';
  if (durationMs < 1_000) return `${durationMs}ms`;
  return `${(durationMs / 1_000).toFixed(1)}s`;
}

/** "12s ago", "2 min ago", "1 hr ago", "3d ago": each unit rounded from the one below. */
export function ageText(at: number, now: number = Date.now()): string {
  return timeAgo(at, now, { round: true, roundSeconds: true, words: { m: ' min', h: ' hr' } });
}

export function statusColour(status: string): string {
  if (status === 'success') return 'var(--vk-accent)';
  if (status === 'error') return 'var(--vk-bad)';
  return 'var(--vk-warn)';
}
