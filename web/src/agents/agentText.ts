import { errorText } from '../text/errorText';
import { normalizeAgentKey } from './agentCommand';
import type { ListedAgent, RunResult } from './replies';

export interface RouteText {
  response: string;
  statusLine: string;
}

/** The disabled answer for a listed agent matched by id or name; nothing when it is enabled or unlisted. */
export function agentDisabledText(agentId: string, agents: readonly ListedAgent[]): string | undefined {
  const key = normalizeAgentKey(agentId);
  const found = agents.find((a) => normalizeAgentKey(a.id) === key || normalizeAgentKey(a.name) === key);
  return found && !found.enabled ? `${found.name} is disabled in Agent Controls.` : undefined;
}

export function formatAgentRun(result: RunResult): string {
  const m = result.metadata;
  const runLine = m
    ? `profile=${m.profile} model=${m.modelUsed} retries=${m.retryCount} duration=${m.durationMs}ms`
    : 'profile=unknown';
  const body =
    result.status === 'completed' ? result.stdout || '[no output]' : result.stderr || result.stdout || '[no details]';
  return `[agent:${result.status}] ${runLine}\n\n${body}`;
}

// The back end's agent gate prefixes its refusals with these codes; the first one found wins.
const AGENT_ERRORS: [string, RouteText][] = [
  [
    'AGENT_DISABLED',
    { response: 'Agent is disabled in Agent Controls. Enable it to run commands.', statusLine: 'Agent disabled.' },
  ],
  [
    'AGENT_NOT_REGISTERED',
    {
      response: 'Requested agent is not registered in runtime. Re-open app or re-enable default agents.',
      statusLine: 'Agent not registered.',
    },
  ],
  [
    'AGENT_PERMISSION_DENIED',
    {
      response: 'Agent permission policy blocked this action. Update Agent Controls permissions and retry.',
      statusLine: 'Agent permission denied.',
    },
  ],
  [
    'AGENT_CONCURRENCY_LIMIT',
    {
      response: 'Agent runtime is saturated. Wait for current run to finish, then retry.',
      statusLine: 'Agent concurrency limit.',
    },
  ],
];

export function describeAgentError(error: unknown): RouteText {
  const message = errorText(error);
  const known = AGENT_ERRORS.find(([code]) => message.includes(code));
  return known ? { ...known[1] } : { response: `Agent runtime error: ${message}`, statusLine: 'Agent runtime error.' };
}

/** Non-blank parts joined by one blank line. */
export function joinParts(...parts: (string | undefined)[]): string {
  return parts.filter((p): p is string => p !== undefined && p.trim() !== '').join('\n\n');
}
