// Every route over the real bridge, answered by the fake shell: what the chat shows, the status
// line, how the run is recorded, and which commands went out.
import { describe, expect, it } from 'vitest';
import type { FakeAnswer } from '../test/fakeShell';
import { backend, DEFAULT_AGENTS, health, run } from './testing/agentBackend';
import { recordedRunOf } from './recordedRun';
import { routeAgentMessage } from './routeAgentMessage';

const LOCKED = { error: 'App is locked' };
const RUN_LINE = 'profile=llama model=llama3.2:latest retries=1 duration=90000ms';

interface Case {
  name: string;
  text: string;
  shell?: Record<string, FakeAnswer>;
  response: string;
  statusLine: string;
  recorded: [string, 'success' | 'error'];
  /** Commands that must have gone out with these arguments, and commands that must not. */
  sent?: Record<string, Record<string, unknown>>;
  notSent?: string[];
}

const CASES: Case[] = [
  {
    name: 'a plain message goes to the llama model',
    text: 'Good morning',
    response: 'answer of llama3.2:latest',
    statusLine: 'Reply from llama3.2:latest.',
    recorded: ['llama3.2:latest', 'success'],
    sent: { run_ollama_chat: { model: 'llama3.2:latest', prompt: 'Good morning' } },
  },
  {
    name: 'a coder text without a coder model gets the warning in front',
    text: 'Please debug this',
    shell: { ollama_models: { value: ['Llama3.1:8B'] } },
    response: 'qwen3-coder not found, falling back to llama.\n\nanswer of Llama3.1:8B',
    statusLine: 'Reply from Llama3.1:8B.',
    recorded: ['Llama3.1:8B', 'success'],
  },
  {
    name: 'the report models stand in when the model list fails',
    text: 'Please debug this',
    shell: { ollama_models: { error: 'connection refused' } },
    response: 'answer of qwen3-coder:30b',
    statusLine: 'Reply from qwen3-coder:30b.',
    recorded: ['qwen3-coder:30b', 'success'],
  },
  {
    name: 'an empty completion',
    text: 'hello',
    shell: { run_ollama_chat: { value: '' } },
    response: '[no output]',
    statusLine: 'Reply from llama3.2:latest.',
    recorded: ['llama3.2:latest', 'success'],
  },
  {
    name: '"/Agent" with a capital is plain text',
    text: '/Agent run x',
    response: 'answer of llama3.2:latest',
    statusLine: 'Reply from llama3.2:latest.',
    recorded: ['llama3.2:latest', 'success'],
    sent: { run_ollama_chat: { model: 'llama3.2:latest', prompt: '/Agent run x' } },
  },
  {
    name: 'the LLM down without a hint',
    text: 'hello',
    shell: { agent_health: { value: health(false) } },
    response: 'Local AI runtime (Ollama) is unavailable. Start Ollama to chat with this agent.',
    statusLine: 'Ollama unavailable.',
    recorded: ['agent', 'error'],
    notSent: ['run_ollama_chat'],
  },
  {
    name: 'the LLM down with a hint',
    text: 'hello',
    shell: { agent_health: { value: health(false, true, { ollama: 'Start Ollama and pull models.' }) } },
    response: 'Start Ollama and pull models.',
    statusLine: 'Ollama unavailable.',
    recorded: ['agent', 'error'],
  },
  {
    name: 'a failing health check counts as no report',
    text: 'hello',
    shell: { agent_health: { error: 'boom' } },
    response: 'Local AI runtime (Ollama) is unavailable. Start Ollama to chat with this agent.',
    statusLine: 'Ollama unavailable.',
    recorded: ['agent', 'error'],
  },
  {
    name: 'a failing completion of a plain message',
    text: 'hello',
    shell: { run_ollama_chat: { error: 'Connection refused' } },
    response: 'Agent runtime error: Connection refused',
    statusLine: 'Agent runtime error.',
    recorded: ['agent', 'error'],
  },
  // The parser's refusals answer without a single command.
  {
    name: 'a run without quoted input',
    text: '/agent run devin',
    response: 'Agent command error: Use quoted input: /agent run <agent> "..."',
    statusLine: 'Use quoted input: /agent run <agent> "..."',
    recorded: ['agent', 'error'],
    notSent: ['agent_health', 'list_agents'],
  },
  {
    name: 'a run without an agent',
    text: '/agent run',
    response: 'Agent command error: Missing agent name in /agent run command.',
    statusLine: 'Missing agent name in /agent run command.',
    recorded: ['agent', 'error'],
  },
  {
    name: 'an unknown command',
    text: '/agent runner x',
    response: 'Agent command error: Unrecognized /agent command format.',
    statusLine: 'Unrecognized /agent command format.',
    recorded: ['agent', 'error'],
  },
  // The default agents.
  {
    name: 'Devin, disabled, answers before any run',
    text: '/agent run devin "fix the build"',
    response: 'Devin is disabled in Agent Controls.',
    statusLine: 'Devin is disabled in Agent Controls.',
    recorded: ['agent', 'error'],
    notSent: ['run_devin_agent', 'run_orchestrated_agent'],
  },
  {
    name: 'the summarizer lacks the file-system permission',
    text: '/agent run summarizer "the notes"',
    shell: { run_orchestrated_agent: { error: 'AGENT_PERMISSION_DENIED: summarizer missing filesystem' } },
    response: 'Agent permission policy blocked this action. Update Agent Controls permissions and retry.',
    statusLine: 'Agent permission denied.',
    recorded: ['agent', 'error'],
    sent: { run_orchestrated_agent: { agent: 'summarizer', input: 'the notes', profile: 'llama', retries: 1, timeoutMs: 90000 } },
  },
  {
    name: 'the secure note writer is disabled in the back end',
    text: '/agent run secure_note_writer "note this"',
    shell: { run_orchestrated_agent: { error: 'AGENT_DISABLED: secure_note_writer' } },
    response: 'Agent is disabled in Agent Controls. Enable it to run commands.',
    statusLine: 'Agent disabled.',
    recorded: ['agent', 'error'],
  },
  {
    name: 'a locked back end lists no agents, so the Devin run is attempted',
    text: '/agent run devin "fix the build"',
    shell: { list_agents: LOCKED, run_devin_agent: LOCKED },
    response: 'Agent runtime error: App is locked',
    statusLine: 'Agent runtime error.',
    recorded: ['agent', 'error'],
    sent: { run_devin_agent: { agent: 'devin', input: 'fix the build', timeoutMs: 120000 } },
  },
  {
    name: 'devin-ai reaches the back end as typed',
    text: '/agent run devin-ai "fix the build"',
    shell: {
      list_agents: { value: DEFAULT_AGENTS.map((a) => ({ ...a, enabled: true })) },
      run_devin_agent: { error: 'run_devin_agent is not available yet' },
    },
    response: 'Agent runtime error: run_devin_agent is not available yet',
    statusLine: 'Agent runtime error.',
    recorded: ['agent', 'error'],
    sent: { run_devin_agent: { agent: 'devin-ai', input: 'fix the build', timeoutMs: 120000 } },
  },
  {
    name: 'a completed Devin run',
    text: '/agent run devin "fix"',
    shell: { list_agents: LOCKED },
    response: '[agent:devin:completed]\n\ndevin output',
    statusLine: 'Devin completed',
    recorded: ['agent', 'success'],
  },
  {
    name: 'a timed-out Devin run',
    text: '/agent run devin "fix"',
    shell: { list_agents: LOCKED, run_devin_agent: { value: { ...run('timeout', '', ''), metadata: null } } },
    response: '[agent:devin:timeout]\n\nDevin execution failed.',
    statusLine: 'Devin timeout',
    recorded: ['agent', 'error'],
  },
  // The LLM branches.
  {
    name: 'qwen',
    text: '/agent run qwen3 "write a parser"',
    response: '[agent:qwen] model=qwen3-coder:30b\n\nanswer of qwen3-coder:30b',
    statusLine: 'Qwen completed (qwen3-coder:30b).',
    recorded: ['qwen3-coder:30b', 'success'],
  },
  {
    name: 'qwen disabled in the registry',
    text: '/agent run coder "write a parser"',
    shell: { list_agents: { value: DEFAULT_AGENTS.map((a) => (a.id === 'qwen' ? { ...a, enabled: false } : a)) } },
    response: 'Qwen is disabled in Agent Controls.',
    statusLine: 'Qwen is disabled in Agent Controls.',
    recorded: ['agent', 'error'],
    notSent: ['run_ollama_chat'],
  },
  {
    name: 'llama with the LLM down and its hint',
    text: '/agent run assistant "hello"',
    shell: { agent_health: { value: health(false, true, { ollama: 'Ollama unavailable or no models found.' }) } },
    response: 'Ollama unavailable or no models found.',
    statusLine: 'Ollama unavailable.',
    recorded: ['agent', 'error'],
  },
  {
    name: 'llama while locked still answers',
    text: '/agent run llama "hello"',
    shell: { list_agents: LOCKED, run_orchestrated_agent: LOCKED },
    response: '[agent:llama] model=llama3.2:latest\n\nanswer of llama3.2:latest',
    statusLine: 'Llama completed (llama3.2:latest).',
    recorded: ['llama3.2:latest', 'success'],
  },
  {
    name: 'summarize',
    text: '/agent summarize the week',
    response: 'answer of qwen3-coder:30b',
    statusLine: 'Summarization completed (qwen3-coder:30b).',
    recorded: ['qwen3-coder:30b', 'success'],
    sent: { run_ollama_chat: { model: 'qwen3-coder:30b', prompt: 'Summarize: the week' } },
  },
  {
    name: 'voice',
    text: '/agent voice "read it"',
    response: 'answer of llama3.2:latest',
    statusLine: 'Voice request completed (llama3.2:latest).',
    recorded: ['llama3.2:latest', 'success'],
    sent: { run_ollama_chat: { model: 'llama3.2:latest', prompt: 'Voice request: read it' } },
  },
  // OpenClaw and the orchestrated runs.
  {
    name: 'the OpenClaw agent',
    text: '/agent run OpenClaw "deploy"',
    response: `[agent:completed] ${RUN_LINE}\n\nrun output`,
    statusLine: 'OpenClaw completed (llama)',
    recorded: ['llama', 'success'],
    sent: { run_orchestrated_agent: { agent: 'main', input: 'deploy', profile: 'llama', retries: 1, timeoutMs: 90000 } },
  },
  {
    name: 'OpenClaw missing without a hint',
    text: '/agent orchestrate "deploy"',
    shell: { agent_health: { value: health(true, false) } },
    response: 'OpenClaw unavailable.',
    statusLine: 'OpenClaw unavailable.',
    recorded: ['agent', 'error'],
    notSent: ['run_orchestrated_agent'],
  },
  {
    name: 'OpenClaw missing with a hint',
    text: '/agent run main "deploy"',
    shell: { agent_health: { value: health(true, false, { openclaw: 'OpenClaw not found. Install it.' }) } },
    response: 'OpenClaw not found. Install it.',
    statusLine: 'OpenClaw unavailable.',
    recorded: ['agent', 'error'],
  },
  {
    name: 'Code_Assistant becomes an orchestrated run with the profile of its input',
    text: '/agent run Code_Assistant "refactor this function"',
    shell: { ollama_models: { value: ['llama3.2:latest'] } },
    response: `qwen3-coder not found, falling back to llama.\n\n[agent:completed] ${RUN_LINE}\n\nrun output`,
    statusLine: 'Agent completed (llama3.2:latest)',
    recorded: ['llama3.2:latest', 'success'],
    sent: {
      run_orchestrated_agent: { agent: 'Code_Assistant', input: 'refactor this function', profile: 'llama', retries: 1, timeoutMs: 90000 },
    },
  },
  {
    name: 'an orchestrated coder run keeps its own profile when the model is there',
    text: '/agent orchestrate "compile it"',
    response: '[agent:completed] profile=qwen3-coder model=llama3.2:latest retries=1 duration=90000ms\n\nrun output',
    statusLine: 'Agent completed (qwen3-coder:30b)',
    recorded: ['qwen3-coder:30b', 'success'],
    sent: { run_orchestrated_agent: { agent: 'main', input: 'compile it', profile: 'qwen3-coder', retries: 1, timeoutMs: 90000 } },
  },
  {
    name: 'the concurrency cap',
    text: '/agent orchestrate "plan"',
    shell: { run_orchestrated_agent: { error: 'AGENT_CONCURRENCY_LIMIT: 2 active runs (cap 2). Wait for completion and retry.' } },
    response: 'Agent runtime is saturated. Wait for current run to finish, then retry.',
    statusLine: 'Agent concurrency limit.',
    recorded: ['agent', 'error'],
    notSent: ['run_ollama_chat'],
  },
  {
    name: 'a time-out with an empty fallback',
    text: '/agent orchestrate "plan"',
    shell: { run_orchestrated_agent: { value: run('timeout', 'partial', 'timed out after 90000 ms') }, run_ollama_chat: { value: '  \n' } },
    response: `[agent:timeout] ${RUN_LINE}\n\ntimed out after 90000 ms`,
    statusLine: 'Agent timeout (llama3.2:latest)',
    recorded: ['llama3.2:latest', 'error'],
    sent: { run_ollama_chat: { model: 'llama3.2:latest', prompt: 'plan' } },
  },
  {
    name: 'a failed run answered by the direct fallback',
    text: '/agent orchestrate "plan"',
    shell: { run_orchestrated_agent: { value: run('failed', '', 'exit 1') } },
    response: `[fallback:ollama] model=llama3.2:latest\n\nanswer of llama3.2:latest\n\n[agent:failed] ${RUN_LINE}\n\nexit 1`,
    statusLine: 'Agent failed; direct llama3.2:latest fallback used',
    recorded: ['agent', 'error'],
  },
  {
    name: 'a failing fallback counts as empty',
    text: '/agent orchestrate "btc position"',
    shell: {
      run_orchestrated_agent: { value: { ...run('failed', '', ''), metadata: null } },
      run_ollama_chat: { error: 'Connection refused' },
    },
    response: 'llama-plutus not found, falling back to llama.\n\n[agent:failed] profile=unknown\n\n[no details]',
    statusLine: 'Agent failed (llama3.2:latest)',
    recorded: ['llama3.2:latest', 'error'],
    sent: { run_orchestrated_agent: { agent: 'main', input: 'btc position', profile: 'llama', retries: 1, timeoutMs: 90000 } },
  },
];

describe('routeAgentMessage', () => {
  it.each(CASES)('$name', async (c) => {
    const shell = backend(c.shell);
    const result = await routeAgentMessage(c.text);
    expect(result).toEqual({ handled: true, response: c.response, statusLine: c.statusLine });
    expect(recordedRunOf(result.statusLine)).toEqual({ model: c.recorded[0], status: c.recorded[1] });
    for (const [cmd, args] of Object.entries(c.sent ?? {})) expect(shell.callsOf(cmd)).toContainEqual(args);
    for (const cmd of c.notSent ?? []) expect(shell.callsOf(cmd)).toEqual([]);
  });

  it('a failing completion in the qwen, llama, summarize and voice paths reaches the caller', async () => {
    backend({ run_ollama_chat: { error: 'Connection refused' } });
    for (const text of ['/agent run qwen "x"', '/agent run chat "x"', '/agent summarize x', '/agent voice "x"']) {
      await expect(routeAgentMessage(text)).rejects.toBe('Connection refused');
    }
  });
});

describe('recordedRunOf', () => {
  it.each([
    ['OpenClaw failed (llama)', 'llama', 'error'],
    ['OpenClaw timeout (llama)', 'llama', 'error'],
    ['Agent timeout; direct llama3.2 fallback used', 'agent', 'error'],
    ['Agent completed; direct m fallback used', 'agent', 'success'],
    ['Reply from llama3.2:latest.', 'llama3.2:latest', 'success'],
    ['Devin running', 'agent', 'success'],
  ] as const)('%j', (line, model, status) => expect(recordedRunOf(line)).toEqual({ model, status }));
});
