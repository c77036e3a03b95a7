// The agent commands as the back end answers them for an unlocked app with both runtimes up,
// for tests that run the route over the fake shell; a test overrides single commands.
import { installFakeShell, type FakeAnswer } from '../../test/fakeShell';

export const DEFAULT_AGENTS = [
  ['code_assistant', 'Code Assistant', true],
  ['qwen', 'Qwen', true],
  ['openclaw', 'OpenClaw', true],
  ['devin', 'Devin', false],
  ['summarizer', 'Summarizer', true],
  ['secure_note_writer', 'Secure Note Writer', false],
].map(([id, name, enabled]) => ({
  id,
  name,
  enabled,
  model: 'llama',
  mode: 'chat',
  permissions: { readChat: true, writeMessages: true, filesystem: id !== 'summarizer', internet: false },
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

