import { backendApi } from '../bridge';
import { isAgentCommandError, normalizeAgentKey, parseAgentCommand } from './agentCommand';
import { agentDisabledText, describeAgentError, formatAgentRun, joinParts, type RouteText } from './agentText';
import { askLocalModel, fetchHealth, fetchModels } from './localModel';
import { pickModelFamily, resolveModelFamily } from './modelChoice';
import { readAgentList, readCompletion, readRunResult, type HealthReport, type ListedAgent } from './replies';

export interface AgentRouteResult extends RouteText {
  handled: boolean;
}

export const DEVIN_TIMEOUT_MS = 120_000;
export const ORCHESTRATED_TIMEOUT_MS = 90_000;
export const ORCHESTRATED_RETRIES = 1;

const QWEN_KEYS = ['qwen', 'qwen3', 'qwen3coder', 'coder'];
const LLAMA_KEYS = ['llama', 'chat', 'assistant'];
const DEVIN_KEYS = ['devin', 'devinai'];
const OPENCLAW_KEYS = ['openclaw', 'main', 'contract'];

const answer = (response: string, statusLine: string): AgentRouteResult => ({ handled: true, response, statusLine });
const answerText = (t: RouteText): AgentRouteResult => ({ handled: true, ...t });

function llmGate(report: HealthReport | null): AgentRouteResult | undefined {
  if (report?.ollama.available) return undefined;
  return answer(report?.ollama.hint || 'Ollama unavailable.', 'Ollama unavailable.');
}

function openClawGate(report: HealthReport | null): AgentRouteResult | undefined {
  if (report?.openclaw.available) return undefined;
  return answer(report?.openclaw.hint || 'OpenClaw unavailable.', 'OpenClaw unavailable.');
}

async function fetchAgents(): Promise<ListedAgent[]> {
  try {
    return readAgentList(await backendApi.listAgents());
  } catch {
    // locked, or the registry unreadable: the disabled checks see no agents
    return [];
  }
}

/** Answers a "/agent" text. Failures of the plain LLM paths (summarize, voice, qwen, llama) reach the caller. */
export async function runAgentCommand(text: string): Promise<AgentRouteResult> {
  const command = parseAgentCommand(text);
  if (isAgentCommandError(command)) return answer(`Agent command error: ${command.message}`, command.message);

  const [report, agents] = await Promise.all([fetchHealth(), fetchAgents()]);
  const models = await fetchModels(report);

  if (command.type === 'summarize') {
    const closed = llmGate(report);
    if (closed) return closed;
    const a = await askLocalModel(`Summarize: ${command.scope}`, 'qwen3-coder', models);
    return answer(joinParts(a.warning, a.output), `Summarization completed (${a.model}).`);
  }
  if (command.type === 'voice') {
    const closed = llmGate(report);
    if (closed) return closed;
    const a = await askLocalModel(`Voice request: ${command.input}`, 'llama', models);
    return answer(joinParts(a.warning, a.output), `Voice request completed (${a.model}).`);
  }

  const input = command.input;
  const family = pickModelFamily(input);
  const key = command.type === 'run' ? normalizeAgentKey(command.agent) : '';

  if (command.type === 'run' && QWEN_KEYS.includes(key)) {
    const disabled = agentDisabledText('qwen', agents);
    if (disabled) return answer(disabled, disabled);
    const closed = llmGate(report);
    if (closed) return closed;
    const a = await askLocalModel(input, 'qwen3-coder', models);
    return answer(joinParts(`[agent:qwen] model=${a.model}`, a.warning, a.output), `Qwen completed (${a.model}).`);
  }
  if (command.type === 'run' && LLAMA_KEYS.includes(key)) {
    const closed = llmGate(report);
    if (closed) return closed;
    const a = await askLocalModel(input, 'llama', models);
    return answer(joinParts(`[agent:llama] model=${a.model}`, a.warning, a.output), `Llama completed (${a.model}).`);
  }
  if (command.type === 'run' && DEVIN_KEYS.includes(key)) {
    const disabled = agentDisabledText('devin', agents);
    if (disabled) return answer(disabled, disabled);
    try {
      const r = readRunResult(await backendApi.runDevinAgent(command.agent, input, DEVIN_TIMEOUT_MS));
      const first = r.status === 'completed' ? r.stdout : r.stderr;
      const body = first || r.stdout || r.stderr || 'Devin execution failed.';
      return answer(`[agent:devin:${r.status}]\n\n${body}`, `Devin ${r.status}`);
    } catch (error) {
      return answerText(describeAgentError(error));
    }
  }
  if (command.type === 'run' && OPENCLAW_KEYS.includes(key)) {
    const disabled = agentDisabledText('openclaw', agents);
    if (disabled) return answer(disabled, disabled);
    const closed = openClawGate(report) ?? llmGate(report);
    if (closed) return closed;
    try {
      const r = readRunResult(
        await backendApi.runOrchestratedAgent('main', input, 'llama', ORCHESTRATED_RETRIES, ORCHESTRATED_TIMEOUT_MS),
      );
      return answer(formatAgentRun(r), `OpenClaw ${r.status} (llama)`);
    } catch (error) {
      return answerText(describeAgentError(error));
    }
  }

  // Any other agent, and orchestrate: an orchestrated run with a direct fallback to the model.
  const closed = openClawGate(report) ?? llmGate(report);
  if (closed) return closed;
  const choice = resolveModelFamily(family, models);
  const profile = (family === 'llama-plutus' || family === 'qwen3-coder') && choice.warning ? 'llama' : family;
  const agentName = command.type === 'run' ? command.agent : 'main';
  let result;
  try {
    result = readRunResult(
      await backendApi.runOrchestratedAgent(agentName, input, profile, ORCHESTRATED_RETRIES, ORCHESTRATED_TIMEOUT_MS),
    );
  } catch (error) {
    return answerText(describeAgentError(error));
  }
  let response = formatAgentRun(result);
  let statusLine = `Agent ${result.status} (${choice.model})`;
  if (result.status !== 'completed') {
    const fallback = await backendApi.runOllamaChat(choice.model, input).then(readCompletion, () => '');
    if (fallback.trim() !== '') {
      response = [`[fallback:ollama] model=${choice.model}`, fallback, formatAgentRun(result)].join('\n\n');
      statusLine = `Agent ${result.status}; direct ${choice.model} fallback used`;
    }
  }
  if (choice.warning) response = `${choice.warning}\n\n${response}`;
  return answer(response, statusLine);
}
