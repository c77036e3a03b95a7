// The "/agent" command grammar. Rows are tried from the top; every pattern spans the whole
// (trimmed) text and ignores letter case. Quoted inputs run from the first double quote after
// the keyword to the last one, so they may hold quotes and line breaks themselves.

export type AgentCommand =
  | { type: 'run'; agent: string; input: string }
  | { type: 'summarize'; scope: string }
  | { type: 'voice'; input: string }
  | { type: 'orchestrate'; input: string };

export interface AgentCommandError {
  code: 'missing-input' | 'missing-agent-name' | 'invalid-format';
  message: string;
  raw: string;
}

export const AGENT_COMMAND_MESSAGES = {
  'missing-input': 'Use quoted input: /agent run <agent> "..."',
  'missing-agent-name': 'Missing agent name in /agent run command.',
  'invalid-format': 'Unrecognized /agent command format.',
} as const;

const RUN = /^\/agent\s+run\s+(\S+)\s+"([\s\S]+)"$/i;
const RUN_WITHOUT_INPUT = /^\/agent\s+run\b\s+\S[\s\S]*$/i;
const RUN_ALONE = /^\/agent\s+run\b$/i;
const SUMMARIZE = /^\/agent\s+summarize\s+([\s\S]+)$/i;
const VOICE = /^\/agent\s+voice\s+"([\s\S]+)"$/i;
const ORCHESTRATE = /^\/agent\s+orchestrate\s+"([\s\S]+)"$/i;

export function isAgentCommandError(value: AgentCommand | AgentCommandError): value is AgentCommandError {
  return 'code' in value;
}

export function parseAgentCommand(text: string): AgentCommand | AgentCommandError {
  const trimmed = text.trim();
  const fail = (code: AgentCommandError['code']): AgentCommandError => ({
    code,
    message: AGENT_COMMAND_MESSAGES[code],
    raw: text,
  });
  let m = RUN.exec(trimmed);
  if (m) return { type: 'run', agent: m[1], input: m[2] };
  if (RUN_WITHOUT_INPUT.test(trimmed)) return fail('missing-input');
  if (RUN_ALONE.test(trimmed)) return fail('missing-agent-name');
  if ((m = SUMMARIZE.exec(trimmed))) return { type: 'summarize', scope: m[1] };
  if ((m = VOICE.exec(trimmed))) return { type: 'voice', input: m[1] };
  if ((m = ORCHESTRATE.exec(trimmed))) return { type: 'orchestrate', input: m[1] };
  return fail('invalid-format');
}

/** The key an agent name is compared by: "Code_Assistant" and "code assistant" are one agent. */
export function normalizeAgentKey(name: string): string {
  return name.trim().toLowerCase().replace(/[\s_-]/g, '');
}
