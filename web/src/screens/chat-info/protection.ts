// What protects a chat's messages and what does not, as lines for the chat info. Every
// envelope to people goes out in the plaintext form (no chat has a session key), so nothing
// here may speak of end-to-end encryption or of a key.
import type { ChatRecord } from '../../stores';

export interface ProtectionLine {
  /** true: this protects the messages; false: a limit the user should know. */
  protects: boolean;
  text: string;
}

const STORED_HERE: ProtectionLine = {
  protects: false,
  text: 'On this device the messages are kept in the app’s web storage, which is not encrypted.',
};
const PIN_GATE: ProtectionLine = { protects: true, text: 'Your PIN locks the app on this device.' };

const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost', '[::1]']);

function transportLine(relayUrl: string): ProtectionLine {
  let url: URL | null = null;
  try {
    url = new URL(relayUrl);
  } catch {
    // an unreadable URL is no connection the user can rely on
  }
  if (url?.protocol === 'wss:' || url?.protocol === 'https:') {
    return { protects: true, text: 'The connection to the relay is encrypted (TLS), so others on the network cannot read it.' };
  }
  if (url && LOOPBACK_HOSTS.has(url.hostname)) {
    return { protects: false, text: 'The relay runs on this machine and is reached without TLS.' };
  }
  return { protects: false, text: 'The connection to the relay is not encrypted: others on the network can read it.' };
}

/** The lines for one chat, given the relay URL the app uses. */
export function protectionLines(chat: Pick<ChatRecord, 'chatType'>, relayUrl: string): ProtectionLine[] {
  if (chat.chatType === 'system') {
    return [{ protects: true, text: 'Local notes never leave this device.' }, STORED_HERE, PIN_GATE];
  }
  if (chat.chatType === 'ai') {
    return [
      { protects: true, text: 'Messages go to the AI runtime through the app, never to the relay.' },
      STORED_HERE,
      PIN_GATE,
    ];
  }
  return [
    { protects: false, text: 'Not end-to-end encrypted: the relay can read these messages.' },
    transportLine(relayUrl),
    STORED_HERE,
    PIN_GATE,
  ];
}
