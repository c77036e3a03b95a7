// An in-memory imitation of the back end, so the front end can be opened in a plain browser.
// Its memory is lost when the page reloads. Every answer is a copy.
import { v4 as uuidv4 } from 'uuid';
import { decodeEnvelopeBody, encodePlaintextEnvelope, type MessageEnvelope } from '../relay/envelope';
import { LLM_BASE_URL } from '../services/origins';
import { makePinHash, pinMatches } from '../stores/pinDigest';
import type { AgentConfig, AppStatus, BackendQueueItem, ChatSummary, DecryptedMessage } from './records';

type Args = Record<string, unknown>;

interface WebFallbackState {
  status: AppStatus;
  chats: ChatSummary[];
  messages: Record<string, DecryptedMessage[]>;
  queue: BackendQueueItem[];
  agents: AgentConfig[];
  pinHash: string | null;
  walletKey: string | null;
}

const freshState = (): WebFallbackState => ({
  status: { initialized: false, locked: true, username: null, userId: null, deviceId: null, onlineMode: false },
  chats: [],
  messages: {},
  queue: [],
  agents: [],
  pinHash: null,
  walletKey: null,
});

let state = freshState();

/** Forgets everything, as a page reload does. */
export function resetWebFallback(): void {
  state = freshState();
}

const DEFAULT_AGENTS: AgentConfig[] = [
  { id: 'openclaw', name: 'OpenClaw', enabled: true, model: 'llama', mode: 'chat', permissions: { readChat: true, writeMessages: true, filesystem: true, internet: false } },
  { id: 'qwen', name: 'Qwen', enabled: true, model: 'qwen3-coder', mode: 'chat', permissions: { readChat: true, writeMessages: true, filesystem: true, internet: false } },
  { id: 'devin', name: 'Devin', enabled: false, model: 'devin-api', mode: 'task', permissions: { readChat: true, writeMessages: true, filesystem: false, internet: true } },
  { id: 'code_assistant', name: 'Code Assistant', enabled: true, model: 'qwen3-coder', mode: 'chat', permissions: { readChat: true, writeMessages: true, filesystem: true, internet: false } },
];

export const FALLBACK_TEXTS = {
  ollama: '[web fallback] The LLM bridge is unavailable outside the desktop window.',
  openclaw: '[web fallback] openclaw unavailable in browser mode',
  orchestrator: '[web fallback] orchestrator unavailable in browser mode',
  devin: '[web fallback] The Devin bridge is unavailable outside the desktop window.',
  openclawHealth: 'OpenClaw health is only available in the desktop window.',
  ollamaHealth: 'Ollama health is only available in the desktop window.',
  backups: 'Backups need the desktop app: this browser window cannot reach the app’s store, so nothing was saved or restored.',
} as const;

/**
 * After a reload this imitation has forgotten the PIN while the page still shows its login
 * screen; the digest the page keeps of the same PIN stands in, so a browser session can unlock.
 */
function signedInPinHash(): string | null {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem('vesk-auth') ?? 'null');
    const pinHash = (parsed as { state?: { pinHash?: unknown } } | null)?.state?.pinHash;
    return typeof pinHash === 'string' ? pinHash : null;
  } catch {
    return null;
  }
}

const copy = <T>(v: T): T => (v === undefined ? v : (JSON.parse(JSON.stringify(v)) as T));
const text = (v: unknown, fallback = ''): string => (v === undefined || v === null ? fallback : String(v));

function newChat(id: string, name: string, chatType: string, lastTimestamp: number): ChatSummary {
  const chat: ChatSummary = { id, name, chatType, pinned: false, unreadCount: 0, lastTimestamp };
  state.chats = [chat, ...state.chats];
  state.messages[id] ??= [];
  return chat;
}

function ingestedChatName(senderId: string, chatId: string): string {
  return senderId.startsWith('0x') ? `Wallet ${senderId.slice(0, 6)}...${senderId.slice(-4)}` : `Relay ${chatId.slice(0, 8)}`;
}

function ingestText(ciphertext: string): { text: string; replyTo: string | null } {
  const body = decodeEnvelopeBody(ciphertext);
  if (body) return { text: body.content, replyTo: body.replyTo ?? null };
  try {
    return { text: atob(ciphertext), replyTo: null };
  } catch {
    return { text: '[Encrypted message]', replyTo: null };
  }
}

function runResult(status: string, stdout: string, stderr: string, metadata: unknown) {
  return { runId: uuidv4(), status, stdout, stderr, metadata };
}

const ANSWERS: Record<string, (a: Args) => unknown> = {
  app_status: () => state.status,
  bootstrap_app: (a) => {
    const username = text(a.username, 'local');
    state.status = { initialized: true, locked: false, username, userId: uuidv4(), deviceId: uuidv4(), onlineMode: false };
    state.pinHash = makePinHash(text(a.pin));
    return { userId: state.status.userId, username, deviceId: state.status.deviceId };
  },
  verify_pin: (a) => {
    const ok = pinMatches(state.pinHash ?? signedInPinHash(), text(a.pin));
    if (ok) state.status = { ...state.status, locked: false };
    return ok;
  },
  lock_app: () => {
    state.status = { ...state.status, locked: true };
    return true;
  },
  create_chat: (a) => newChat(uuidv4(), text(a.name), text(a.chatType, 'direct'), Date.now()),
  ensure_linked_chat: (a) => {
    const id = text(a.chatId);
    return state.chats.find((c) => c.id === id) ?? newChat(id, text(a.name), text(a.chatType, 'direct'), Date.now());
  },
  list_chats: () => state.chats,
  list_messages: (a) => state.messages[text(a.chatId)] ?? [],
  send_message: (a) => {
    const chatId = text(a.chatId);
    const senderId = text(a.senderId);
    const plaintext = text(a.plaintext);
    const now = Date.now();
    const messageId = uuidv4();
    const queueId = uuidv4();
    const replyTo = typeof a.replyTo === 'string' ? a.replyTo : null;
    state.messages[chatId] = [
      ...(state.messages[chatId] ?? []),
      { messageId, senderId, chatId, plaintext, timestamp: now, status: 'pending', replyTo },
    ];
    state.chats = state.chats.map((c) => (c.id === chatId ? { ...c, lastTimestamp: now } : c));
    state.queue.push({
      id: queueId,
      messageId,
      chatId,
      payload: encodePlaintextEnvelope({ messageId, senderId, chatId, content: plaintext, timestamp: now }),
      status: 'pending',
      attempts: 0,
      createdAt: now,
    });
    return { messageId, queueId, timestamp: now };
  },
  delete_message: (a) => {
    const id = text(a.messageId);
    for (const chatId of Object.keys(state.messages)) state.messages[chatId] = state.messages[chatId].filter((m) => m.messageId !== id);
    state.queue = state.queue.filter((q) => q.messageId !== id);
    return true;
  },
  list_pending_queue: () => state.queue.filter((q) => q.status === 'pending'),
  mark_queue_sent: (a) => {
    state.queue = state.queue.map((q) => (q.id === a.queueId ? { ...q, status: 'sent' } : q));
    return true;
  },
  set_message_status: (a) => {
    for (const chatId of Object.keys(state.messages)) {
      state.messages[chatId] = state.messages[chatId].map((m) => (m.messageId === a.messageId ? { ...m, status: text(a.status) } : m));
    }
    return true;
  },
  ingest_remote_envelope: (a) => {
    const env = a.envelope as Partial<MessageEnvelope> | undefined;
    if (env === null || typeof env !== 'object') throw new Error('invalid args `envelope` for command `ingest_remote_envelope`');
    const chatId = text(env.chatId);
    const senderId = text(env.senderId);
    const messageId = text(env.messageId);
    const timestamp = Number(env.timestamp ?? 0);
    const { text: plaintext, replyTo } = ingestText(text(env.ciphertext));
    if (state.chats.some((c) => c.id === chatId)) {
      state.chats = state.chats.map((c) => (c.id === chatId ? { ...c, lastTimestamp: timestamp } : c));
    } else {
      newChat(chatId, ingestedChatName(senderId, chatId), 'direct', timestamp);
    }
    const list = state.messages[chatId] ?? [];
    if (!list.some((m) => m.messageId === messageId)) {
      state.messages[chatId] = [...list, { messageId, senderId, chatId, plaintext, timestamp, status: 'received', replyTo }];
    }
    return true;
  },
  get_encryption_audit: (a) => ({
    chatId: text(a.chatId),
    provider: 'local-sodium',
    keyFingerprint: 'MOCK-FINGERPRINT',
    messageCount: (state.messages[text(a.chatId)] ?? []).length,
  }),
  list_agents: () => {
    if (state.agents.length === 0) state.agents = copy(DEFAULT_AGENTS);
    return state.agents;
  },
  upsert_agent: (a) => {
    if (a.agent === null || typeof a.agent !== 'object' || Array.isArray(a.agent)) throw new Error('invalid args `agent` for command `upsert_agent`');
    const agent = copy(a.agent as AgentConfig);
    const at = state.agents.findIndex((x) => x.id === agent?.id);
    if (at >= 0) state.agents[at] = agent;
    else state.agents.push(agent);
    return agent;
  },
  run_ollama_chat: () => FALLBACK_TEXTS.ollama,
  ollama_models: () => ['llama', 'qwen3-coder'],
  run_openclaw: () =>
    runResult('completed', FALLBACK_TEXTS.openclaw, '', { profile: 'llama', modelUsed: 'llama', retryCount: 0, durationMs: 0, attempt: 0 }),
  run_orchestrated_agent: (a) => {
    const profile = typeof a.profile === 'string' && a.profile ? a.profile : 'llama';
    const retries = typeof a.retries === 'number' ? a.retries : 0;
    return runResult('completed', FALLBACK_TEXTS.orchestrator, '', { profile, modelUsed: profile, retryCount: retries, durationMs: 0, attempt: 0 });
  },
  run_devin_agent: () => runResult('failed', '', FALLBACK_TEXTS.devin, null),
  agent_health: () => ({
    openclaw: { available: false, version: null, hint: FALLBACK_TEXTS.openclawHealth },
    ollama: { available: false, baseUrl: LLM_BASE_URL, models: [], hint: FALLBACK_TEXTS.ollamaHealth },
  }),
  list_agent_runs: () => [],
  get_audit_tail: () => [],
  list_screenshots: () => [],
  fetch_rss: () => [],
  docker_list_containers: () => [],
  nano_banana_call: () => 'Nano Banana key missing or offline.',
  save_attachment: () => ({ attachmentId: uuidv4() }),
  load_attachment: () => '',
  stt_transcribe: () => '',
  tts_speak: () => true,
  set_stt_config: () => true,
  // No store to copy here: claiming a backup or a restore would be a success that never happened.
  restore_encrypted_backup: () => {
    throw new Error(FALLBACK_TEXTS.backups);
  },
  stt_status: () => ({
    provider: 'whisper.cpp',
    available: false,
    hint: 'Install whisper-cli to enable local STT.',
    binaryPath: 'whisper-cli',
    modelPath: '',
    modelConfigured: false,
  }),
  verify_audit_chain: () => ({ valid: true, totalEntries: 0, firstTs: null, lastTs: null, headHash: null, tailHash: null, issues: [] }),
  wipe_local_data: () => {
    state.chats = [];
    state.messages = {};
    state.queue = [];
    return true;
  },
  storage_stats: () => ({
    chats: state.chats.length,
    messages: Object.values(state.messages).reduce((n, list) => n + list.length, 0),
    attachments: 0,
    pendingQueue: state.queue.filter((q) => q.status === 'pending').length,
    lastMessageTs: null,
  }),
  export_encrypted_backup: () => {
    throw new Error(FALLBACK_TEXTS.backups);
  },
  open_external_url: (a) => {
    const url = text(a.url);
    if (!/^https?:\/\//i.test(url)) throw new Error('Only http(s) URLs are allowed.');
    return window.open(url, '_blank', 'noopener,noreferrer') !== null;
  },
  set_online_mode: (a) => {
    state.status = { ...state.status, onlineMode: Boolean(a.onlineMode) };
    return true;
  },
  system_cpu_stats: () => ({ per_core: [12, 8, 15, 5, 20, 3, 10, 7], load_avg: [1.2, 1.5, 1.8], core_count: 8 }),
  system_memory_disk: () => ({
    total_memory: 17179869184,
    used_memory: 10737418240,
    available_memory: 6442450944,
    total_swap: 4294967296,
    used_swap: 1073741824,
    disks: [{ mount: '/', total: 500107862016, available: 125026965504, fs_type: 'apfs' }],
  }),
  system_network_stats: () => ({ interfaces: [{ name: 'en0', received: 1073741824, transmitted: 536870912 }] }),
  system_battery: () => ({ percentage: 72, charging: false, time_remaining_mins: 195, cycle_count: 312, health_percent: 91 }),
  system_processes: () => [
    { pid: 1234, name: 'node', cpu: 15.2, memory: 524288000, status: 'Running' },
    { pid: 5678, name: 'Spotlight', cpu: 8.1, memory: 209715200, status: 'Running' },
  ],
  system_kill_process: () => null,
  media_control: () => null,
  docker_control: () => null,
  media_now_playing: () => null,
  clipboard_read: () => null,
  capture_screenshot: () => ({ path: '/tmp/screenshot_mock.png', timestamp: Date.now() / 1000 }),
  system_vpn_status: () => ({ vpn_active: false, vpn_interface: null, services: ['Wi-Fi', 'Ethernet'] }),
  docker_logs: () => '[web fallback] docker logs unavailable',
  store_wallet_key: (a) => {
    state.walletKey = text(a.privateKeyHex);
    return true;
  },
  load_wallet_key: () => state.walletKey,
  delete_wallet_key: () => {
    state.walletKey = null;
    return true;
  },
};

/** Answers a command from memory; rejects with an Error for an unknown command. */
export function webFallback(cmd: string, args: Args = {}): Promise<unknown> {
  const answer = Object.prototype.hasOwnProperty.call(ANSWERS, cmd) ? ANSWERS[cmd] : undefined;
  if (!answer) return Promise.reject(new Error(`Unknown command in web fallback: ${cmd}`));
  try {
    return Promise.resolve(copy(answer(args ?? {})));
  } catch (e) {
    return Promise.reject(e instanceof Error ? e : new Error(String(e)));
  }
}

export const WEB_FALLBACK_COMMANDS = Object.keys(ANSWERS);
