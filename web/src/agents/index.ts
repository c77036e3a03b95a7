export { replyFromAgent, AGENT_FAILED_TEXT } from './replyFromAgent';
export { routeAgentMessage, OLLAMA_UNAVAILABLE_TEXT } from './routeAgentMessage';
export { runAgentCommand, type AgentRouteResult } from './runAgentCommand';
export {
  parseAgentCommand,
  normalizeAgentKey,
  isAgentCommandError,
  AGENT_COMMAND_MESSAGES,
  type AgentCommand,
  type AgentCommandError,
} from './agentCommand';
export {
  pickModelFamily,
  resolveModelFamily,
  findModelByCandidates,
  CODER_KEYWORDS,
  TRADING_KEYWORDS,
  MODEL_CANDIDATES,
  type ModelChoice,
  type ModelFamily,
} from './modelChoice';
export { askLocalModel } from './localModel';
export { agentDisabledText, formatAgentRun, describeAgentError } from './agentText';
export { recordedRunOf } from './recordedRun';
