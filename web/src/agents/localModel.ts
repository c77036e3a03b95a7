import { backendApi } from '../bridge';
import { resolveModelFamily, type ModelFamily } from './modelChoice';
import { readCompletion, readHealthReport, readTextList, type HealthReport } from './replies';

export interface LocalAnswer {
  output: string;
  model: string;
  warning?: string;
}

/** Asks the local LLM server; a failing call reaches the caller. */
export async function askLocalModel(prompt: string, family: ModelFamily, models: readonly string[]): Promise<LocalAnswer> {
  const choice = resolveModelFamily(family, models);
  const output = readCompletion(await backendApi.runOllamaChat(choice.model, prompt));
  return { output, model: choice.model, warning: choice.warning };
}

/** The health report, or null when the call fails. */
export async function fetchHealth(): Promise<HealthReport | null> {
  try {
    return readHealthReport(await backendApi.agentHealth());
  } catch {
    return null;
  }
}

/** The server's model list, else the report's, else none. */
export async function fetchModels(report: HealthReport | null): Promise<string[]> {
  try {
    const listed = readTextList(await backendApi.ollamaModels());
    if (listed) return listed;
  } catch {
    // the report's list stands in
  }
  return report?.ollama.models ?? [];
}
