// The commands each route sends and the answers it reads, kept in tests/fixtures/agent_routes.json.
// The back end's test replays that file through the command-line driver against a fake LLM
// server and a fake OpenClaw, and checks that every real answer has the shape recorded here.
// Re-record after a change of the route: VESK_RECORD_AGENT_ROUTES=1 npx vitest run routeRecording
import { readFileSync, writeFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { FakeAnswer } from '../test/fakeShell';
import { recordedRunOf, type RecordedRun } from './recordedRun';
import { routeAgentMessage } from './routeAgentMessage';
import { backend, DEFAULT_AGENTS } from './testing/agentBackend';

const FIXTURE = resolve(__dirname, '../../../tests/fixtures/agent_routes.json');
const LOCKED = { error: 'App is locked' };

interface RecordedCall {
  cmd: string;
  args: Record<string, unknown>;
  reply: { value: unknown } | { error: string };
}

interface RecordedRoute {
  name: string;
  text: string;
  locked: boolean;
  /** Commands that put the back end in the route's state first; not part of the route. */
  setup: { cmd: string; args: Record<string, unknown> }[];
  calls: RecordedCall[];
  response: string;
  statusLine: string;
  /** How replyFromAgent records the run. */
  recorded: RecordedRun;
}

const DEVIN_ENABLED = { ...DEFAULT_AGENTS.find((a) => a.id === 'devin')!, enabled: true };

const ROUTES: {
  name: string;
  text: string;
  locked?: boolean;
  setup?: RecordedRoute['setup'];
  shell?: Record<string, FakeAnswer>;
}[] = [
  { name: 'plain message', text: 'Good morning' },
  { name: 'summarize', text: '/agent summarize the week' },
  { name: 'orchestrated run', text: '/agent orchestrate "refactor this function"' },
  { name: 'openclaw agent', text: '/agent run openclaw "list the files"' },
  { name: 'devin disabled', text: '/agent run devin "fix the build"' },
  {
    name: 'summarizer without file-system access',
    text: '/agent run summarizer "the notes"',
    shell: { run_orchestrated_agent: { error: 'AGENT_PERMISSION_DENIED: summarizer missing filesystem' } },
  },
  {
    name: 'secure note writer disabled',
    text: '/agent run secure_note_writer "note this"',
    shell: { run_orchestrated_agent: { error: 'AGENT_DISABLED: secure_note_writer' } },
  },
  {
    name: 'devin enabled, as devinai',
    text: '/agent run devinai "fix the build"',
    setup: [{ cmd: 'upsert_agent', args: { agent: DEVIN_ENABLED } }],
    shell: {
      list_agents: { value: DEFAULT_AGENTS.map((a) => (a.id === 'devin' ? DEVIN_ENABLED : a)) },
      run_devin_agent: { value: { runId: 'r1', status: 'completed', stdout: 'devin output', stderr: '', metadata: null } },
    },
  },
  {
    // The front end takes devin-ai for Devin and sends the name as typed; the back end's
    // gate knows only devin and devinai, so it refuses the name.
    name: 'devin enabled, as devin-ai',
    text: '/agent run devin-ai "fix the build"',
    setup: [{ cmd: 'upsert_agent', args: { agent: DEVIN_ENABLED } }],
    shell: {
      list_agents: { value: DEFAULT_AGENTS.map((a) => (a.id === 'devin' ? DEVIN_ENABLED : a)) },
      run_devin_agent: { error: 'AGENT_NOT_REGISTERED: devin-ai' },
    },
  },
  {
    name: 'devin while locked',
    text: '/agent run devin "fix the build"',
    locked: true,
    shell: { list_agents: LOCKED, run_devin_agent: LOCKED },
  },
  {
    name: 'llama while locked',
    text: '/agent run llama "hello"',
    locked: true,
    shell: { list_agents: LOCKED, run_orchestrated_agent: LOCKED },
  },
  {
    name: 'orchestrated run while locked',
    text: '/agent orchestrate "plan the release"',
    locked: true,
    shell: { list_agents: LOCKED, run_orchestrated_agent: LOCKED, run_ollama_chat: { value: '' } },
  },
];

async function record(route: (typeof ROUTES)[number]): Promise<RecordedRoute> {
  backend(route.shell);
  const shell = window.__VESK_SHELL__!;
  const invoke = shell.invoke.bind(shell);
  const calls: RecordedCall[] = [];
  window.__VESK_SHELL__ = {
    ...shell,
    invoke(cmd, args = {}) {
      const call: RecordedCall = { cmd, args, reply: { error: '' } };
      calls.push(call);
      return invoke(cmd, args).then(
        (value) => ((call.reply = { value }), value),
        (error: unknown) => {
          call.reply = { error: String(error) };
          throw error;
        },
      );
    },
  };
  const result = await routeAgentMessage(route.text);
  return {
    name: route.name,
    text: route.text,
    locked: route.locked ?? false,
    setup: route.setup ?? [],
    calls,
    response: result.response,
    statusLine: result.statusLine,
    recorded: recordedRunOf(result.statusLine),
  };
}

describe('recorded agent routes', () => {
  it('match the fixture that the back end replays', async () => {
    const routes: RecordedRoute[] = [];
    for (const route of ROUTES) routes.push(await record(route));
    const text = JSON.stringify({ routes }, null, 2) + '\n';
    if (process.env.VESK_RECORD_AGENT_ROUTES === '1') writeFileSync(FIXTURE, text);
    expect(JSON.parse(readFileSync(FIXTURE, 'utf8'))).toEqual(JSON.parse(text));
  });
});
