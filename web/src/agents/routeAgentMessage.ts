import { describeAgentError, joinParts } from './agentText';
import { askLocalModel, fetchHealth, fetchModels } from './localModel';
import { pickModelFamily } from './modelChoice';
import { runAgentCommand, type AgentRouteResult } from './runAgentCommand';

export const OLLAMA_UNAVAILABLE_TEXT = 'Local AI runtime (Ollama) is unavailable. Start Ollama to chat with this agent.';

/** What answers a message of an AI chat: an agent command, else the local model picked by the text. */
export async function routeAgentMessage(text: string): Promise<AgentRouteResult> {
  if (text.startsWith('/agent')) return runAgentCommand(text);

  const report = await fetchHealth();
  if (!report?.ollama.available) {
    return { handled: true, response: report?.ollama.hint || OLLAMA_UNAVAILABLE_TEXT, statusLine: 'Ollama unavailable.' };
  }
  const models = await fetchModels(report);
  try {
    const a = await askLocalModel(text, pickModelFamily(text), models);
    return { handled: true, response: joinParts(a.warning, a.output) || '[no output]', statusLine: `Reply from ${a.model}.` };
  } catch (error) {
    return { handled: true, ...describeAgentError(error) };
  }
}
