import { AGENT_COMMAND_MESSAGES } from './agentCommand';

export interface RecordedRun {
  model: string;
  status: 'success' | 'error';
}

const ERROR_WORDS = /unavailable|error|disabled|failed/i;

// Refusals and parser answers carry none of the error words but are not successful runs.
const REFUSED_LINES = new Set<string>([
  'Agent not registered.',
  'Agent permission denied.',
  'Agent concurrency limit.',
  ...Object.values(AGENT_COMMAND_MESSAGES),
]);

// "OpenClaw timeout (llama)", "Agent timeout (m)", "Agent timeout; direct m fallback used", "Devin timeout".
const TIMED_OUT = /^(OpenClaw|Agent|Devin) timeout(\s|;|$)/;

/** How a status line goes into the run history: the model it names and whether the run failed. */
export function recordedRunOf(statusLine: string): RecordedRun {
  const inParens = /\(([^()]+)\)/.exec(statusLine)?.[1];
  const afterFrom = /from (\S+)$/.exec(statusLine)?.[1]?.replace(/\.$/, '');
  const model = inParens || afterFrom || 'agent';
  const failed = ERROR_WORDS.test(statusLine) || REFUSED_LINES.has(statusLine) || TIMED_OUT.test(statusLine);
  return { model, status: failed ? 'error' : 'success' };
}
