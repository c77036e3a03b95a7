// The agent commands as the back end answers them for an unlocked app with both runtimes up,
// for tests that run the route over the fake shell; a test overrides single commands.
import { installFakeShell, type FakeAnswer } from '../../test/fakeShell';

type Row = [id: string, name: string, enabled: boolean, model: string, mode: string, perms: [boolean, boolean, boolean, boolean]];
const AGENT_ROWS: Row[] = [
  ['code_assistant', 'Code Assistant', true, 'qwen3-coder', 'chat', [true, true, true, false]],
  ['qwen', 'Qwen', true, 'qwen3-coder', 'chat', [true, true, true, false]],
  ['openclaw', 'OpenClaw', true, 'llama', 'chat', [true, true, true, false]],
  ['devin', 'Devin', false, 'devin-api', 'task', [true, true, false, true]],
  ['summarizer', 'Summarizer', true, 'llama', 'chat', [true, true, false, false]],
  ['secure_note_writer', 'Secure Note Writer', false, 'qwen3-coder', 'task', [true, true, true, false]],
];

/** The six default agents as the registry lists them. */
export const DEFAULT_AGENTS = AGENT_ROWS.map(([id, name, enabled, model, mode, [readChat, writeMessages, filesystem, internet]]) => ({
  id,
  name,
  enabled,
  model,
  mode,
  permissions: { readChat, writeMessages, filesystem, internet },
}));

export const MODELS = ['llama3.2:latest', 'qwen3-coder:30b'];

export function health(ollama = true, openclaw = true, hints: { ollama?: string; openclaw?: string } = {}) {
  return {
    openclaw: { available: openclaw, version: openclaw ? '1.0.0' : null, hint: hints.openclaw ?? null },
    ollama: { available: ollama, baseUrl: 'http://127.0.0.1:11434', models: ollama ? MODELS : [], hint: hints.ollama ?? null },
  };
}

export const run = (status: string, stdout = '', stderr = '', profile = 'llama', modelUsed = 'llama3.2:latest') => ({
  runId: 'r1',
  status,
  stdout,
  stderr,
  metadata: { profile, modelUsed, retryCount: 1, durationMs: 90000, attempt: 2 },
});

/** The back end as it answers an unlocked app with both runtimes up; a case overrides commands. */
export function backend(overrides: Record<string, FakeAnswer> = {}) {
  return installFakeShell({
    agent_health: { value: health() },
    list_agents: { value: DEFAULT_AGENTS },
    ollama_models: { value: MODELS },
    run_ollama_chat: (a) => `answer of ${a.model}`,
    run_orchestrated_agent: (a) => run('completed', 'run output', '', String(a.profile)),
    run_devin_agent: () => run('completed', 'devin output'),
    ...overrides,
  });
}

