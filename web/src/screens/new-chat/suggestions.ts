// The fixed suggestions of the new-chat screen.
import { shortenMiddle } from '../../names';

export interface Suggested {
  name: string;
  subtitle: string;
  agent: boolean;
}

const PEOPLE: Array<[string, string]> = [
  ['Mira Okafor', '0x7d2c41a9e0b35f6c18d94e2a07b6c3f51e9a8d42'],
  ['Jonas Lind', '0x19ae5c70d3b84f21a6e09c7d5b32f8e4a1c06b97'],
  ['Priya Raman', '0xc4e81f2b6a0d95c3e7f1a48b20d6e93c5f7a1b08'],
  ['Tomás Ferreira', '0x5b90d3e7c1a2f48e6b0c9d71a3e5f28c4d6b0a19'],
  ['Aiko Sato', '0xe2f6a81c9b4d07e3c5a19f8b6d2e40c7a3b5f916'],
];

export const SUGGESTED_PEOPLE: Suggested[] = PEOPLE.map(([name, address]) => ({ name, subtitle: shortenMiddle(address), agent: false }));

export const SUGGESTED_AGENTS: Suggested[] = [
  { name: 'OpenClaw', subtitle: 'Agent · ready', agent: true },
  { name: 'Qwen', subtitle: 'Agent · ready', agent: true },
  { name: 'Cortex', subtitle: 'Agent · ready', agent: true },
  { name: 'Hermes', subtitle: 'Agent · idle', agent: true },
];

export const QUICK_ACTIONS = [
  { label: 'New Group', subtitle: 'Create a group chat with multiple contacts' },
  { label: 'New Channel', subtitle: 'Broadcast channel for announcements' },
];

/** The type of a local chat made from the input. */
export function localChatType(tab: 'contact' | 'local', name: string): 'system' | 'ai' | 'direct' {
  if (tab === 'local') return 'system';
  return SUGGESTED_AGENTS.some((a) => a.name === name) ? 'ai' : 'direct';
}

export function localChatId(now: number = Date.now()): string {
  let tail = '';
  while (tail.length < 6) tail += Math.random().toString(36).slice(2);
  return `chat-${now}-${tail.slice(0, 6)}`;
}
