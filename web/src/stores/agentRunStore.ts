// Its own module: the run history is read from storage only when the chat thread or the
// agents screen first loads it.
import { create } from 'zustand';
import { persist } from 'zustand/middleware';
import { persistOptions } from './persistence';
import { field, finite, listOf, recordOf, text } from './storedShape';

export const MAX_AGENT_RUNS = 30;

export interface AgentRunRecord {
  id: string;
  model: string;
  prompt: string;
  status: 'success' | 'error' | (string & {});
  durationMs: number;
  at: number;
}

export interface AgentRunInput {
  model: string;
  prompt: string;
  status: AgentRunRecord['status'];
  durationMs: number;
  at?: number;
}

const readRun = recordOf<AgentRunRecord>({ id: text, model: text, prompt: text, status: text, durationMs: finite, at: finite });

export interface AgentRunState {
  runs: AgentRunRecord[];
  recordRun(run: AgentRunInput): void;
  clearRuns(): void;
}

export const useAgentRunStore = create<AgentRunState>()(
  persist(
    (set) => ({
      runs: [],
      recordRun: ({ model, prompt, status, durationMs, at }) =>
        set((s) => {
          const when = at ?? Date.now();
          const record: AgentRunRecord = { id: `run-${when}-${s.runs.length}`, model, prompt, status, durationMs, at: when };
          return { runs: [record, ...s.runs].slice(0, MAX_AGENT_RUNS) };
        }),
      clearRuns: () => set({ runs: [] }),
    }),
    persistOptions<AgentRunState, Pick<AgentRunState, 'runs'>>('vesk-agent-runs', { runs: field(listOf(readRun, MAX_AGENT_RUNS)) }, (s) => ({ runs: s.runs })),
  ),
);

export const agentRunStore = useAgentRunStore;
