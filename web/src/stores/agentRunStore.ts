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

/** An AI reply being waited for; one still here when the page loads was cut off by a reload. */
export interface PendingReply {
  id: string;
  chatId: string;
  chatName: string;
  prompt: string;
  startedAt: number;
}

const readPendingReply = recordOf<PendingReply>({ id: text, chatId: text, chatName: text, prompt: text, startedAt: finite });

export interface AgentRunState {
  runs: AgentRunRecord[];
  pendingReplies: PendingReply[];
  recordRun(run: AgentRunInput): void;
  clearRuns(): void;
  startReply(reply: PendingReply): void;
  endReply(id: string): void;
}

type StoredRuns = Pick<AgentRunState, 'runs'> & Partial<Pick<AgentRunState, 'pendingReplies'>>;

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
      pendingReplies: [],
      startReply: (reply) => set((s) => ({ pendingReplies: [...s.pendingReplies.filter((r) => r.id !== reply.id), reply] })),
      endReply: (id) => set((s) => ({ pendingReplies: s.pendingReplies.filter((r) => r.id !== id) })),
    }),
    persistOptions<AgentRunState, StoredRuns>(
      'vesk-agent-runs',
      { runs: field(listOf(readRun, MAX_AGENT_RUNS)), pendingReplies: field<PendingReply[] | undefined>(listOf(readPendingReply)) },
      // The waiting replies are written only while there are some, so the usual text keeps its one key.
      (s) => (s.pendingReplies.length > 0 ? { runs: s.runs, pendingReplies: s.pendingReplies } : { runs: s.runs }),
    ),
  ),
);

export const agentRunStore = useAgentRunStore;
