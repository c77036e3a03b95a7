// Slash commands and agent mentions offered above the composer of an AI chat.
import { MENTION_AGENTS, THREAD_COMMANDS } from './threadModel';

export interface Suggestion {
  label: string;
  /** The composer text after choosing it. */
  apply: string;
}

export function suggestionsFor(text: string): Suggestion[] {
  if (text.startsWith('/')) {
    const typed = text.toLowerCase();
    const slash = THREAD_COMMANDS.filter((c) => c.label.startsWith(typed)).map((c) => ({ label: c.label, apply: `${c.label} ` }));
    if (slash.length > 0) return slash;
  }
  const at = text.lastIndexOf('@');
  if (at < 0 || (at > 0 && text[at - 1] !== ' ')) return [];
  const typed = text.slice(at + 1).toLowerCase();
  if (typed.includes(' ')) return [];
  return MENTION_AGENTS.filter((a) => a.name.toLowerCase().startsWith(typed)).map((a) => ({
    label: `@${a.name}`,
    apply: `${text.slice(0, at)}@${a.name} `,
  }));
}
