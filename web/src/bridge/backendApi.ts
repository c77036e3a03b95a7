import { listen } from '../shell';
import type { MessageEnvelope } from '../relay/envelope';
import { callBackend, isDesktopRuntime } from './callBackend';
import type * as R from './records';

export const AGENT_STREAM_EVENT = 'vesk://agent-stream';
export const DESKTOP_RUNTIME_NAME = 'webkitgtk-desktop';

/** The argument object of a call: keys in command order, keys whose value was not given left out. */
function args(...pairs: [string, unknown][]): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  for (const [key, value] of pairs) if (value !== undefined) out[key] = value;
  return out;
}

/** Listens to the agent stream during `run_orchestrated_agent_stream`, handing on this call's chunks only. */
async function runOrchestratedAgentStream(
  streamId: string,
  chatId: string,
  agent: string,
  input: string,
  profile: string,
  retries: number,
  timeoutMs: number,
  onChunk: (chunk: string) => void,
): Promise<R.AgentRunResult> {
  if (!isDesktopRuntime()) {
    const result = await callBackend<R.AgentRunResult>(
      'run_orchestrated_agent',
      args(['agent', agent], ['input', input], ['profile', profile], ['retries', retries], ['timeoutMs', timeoutMs]),
    );
    if (result && result.stdout) onChunk(result.stdout);
    return result;
  }
  const unlisten = await listen<Partial<R.AgentStreamEvent> | null>(AGENT_STREAM_EVENT, (e) => {
    const p = e?.payload;
    if (!p || p.streamId !== streamId) return;
    if (typeof p.chunk === 'string' && p.chunk !== '') onChunk(p.chunk);
  });
  try {
    return await callBackend<R.AgentRunResult>(
      'run_orchestrated_agent_stream',
      args(
        ['streamId', streamId],
        ['chatId', chatId],
        ['agent', agent],
        ['input', input],
        ['profile', profile],
        ['retries', retries],
        ['timeoutMs', timeoutMs],
      ),
    );
  } finally {
    unlisten();
  }
}

export const backendApi = {
  appStatus: () => callBackend<R.AppStatus>('app_status', args()),
  bootstrapApp: (username: string, pin: string, deviceName: string) =>
    callBackend<R.BootstrapResult>('bootstrap_app', args(['username', username], ['pin', pin], ['deviceName', deviceName])),
  verifyPin: (pin: string) => callBackend<boolean>('verify_pin', args(['pin', pin])),
  lockApp: () => callBackend<boolean>('lock_app', args()),
  createChat: (name: string, chatType: string) =>
    callBackend<R.ChatSummary>('create_chat', args(['name', name], ['chatType', chatType])),
  ensureLinkedChat: (chatId: string, name: string, chatType: string, sessionKeyHex: string) =>
    callBackend<R.ChatSummary>(
      'ensure_linked_chat',
      args(['chatId', chatId], ['name', name], ['chatType', chatType], ['sessionKeyHex', sessionKeyHex]),
    ),
  listChats: () => callBackend<R.ChatSummary[]>('list_chats', args()),
  listMessages: (chatId: string) => callBackend<R.DecryptedMessage[]>('list_messages', args(['chatId', chatId])),
  sendMessage: (chatId: string, senderId: string, plaintext: string, replyTo?: string | null) =>
    callBackend<R.SendMessageResult>(
      'send_message',
      args(['chatId', chatId], ['senderId', senderId], ['plaintext', plaintext], ['replyTo', replyTo]),
    ),
  deleteMessage: (messageId: string) => callBackend<boolean>('delete_message', args(['messageId', messageId])),
  listPendingQueue: () => callBackend<R.BackendQueueItem[]>('list_pending_queue', args()),
  markQueueSent: (queueId: string) => callBackend<boolean>('mark_queue_sent', args(['queueId', queueId])),
  setMessageStatus: (messageId: string, status: string) =>
    callBackend<boolean>('set_message_status', args(['messageId', messageId], ['status', status])),
  ingestRemoteEnvelope: (envelope: MessageEnvelope) =>
    callBackend<boolean>('ingest_remote_envelope', args(['envelope', envelope])),
  getEncryptionAudit: (chatId: string) => callBackend<R.EncryptionAuditInfo>('get_encryption_audit', args(['chatId', chatId])),
  listAgents: () => callBackend<R.AgentConfig[]>('list_agents', args()),
  upsertAgent: (agent: R.AgentConfig) => callBackend<R.AgentConfig>('upsert_agent', args(['agent', agent])),
  runOllamaChat: (model: string, prompt: string) =>
    callBackend<string>('run_ollama_chat', args(['model', model], ['prompt', prompt])),
  ollamaModels: () => callBackend<string[]>('ollama_models', args()),
  runOpenClaw: (agent: string, input: string, background?: boolean) =>
    callBackend<R.AgentRunResult>('run_openclaw', args(['agent', agent], ['input', input], ['background', background])),
  runOrchestratedAgent: (agent: string, input: string, profile: string, retries: number, timeoutMs: number) =>
    callBackend<R.AgentRunResult>(
      'run_orchestrated_agent',
      args(['agent', agent], ['input', input], ['profile', profile], ['retries', retries], ['timeoutMs', timeoutMs]),
    ),
  runOrchestratedAgentStream,
  runDevinAgent: (agent: string, input: string, timeoutMs: number) =>
    callBackend<R.AgentRunResult>('run_devin_agent', args(['agent', agent], ['input', input], ['timeoutMs', timeoutMs])),
  listAgentRuns: (limit: number | null = 20) => callBackend<R.AgentRunRow[]>('list_agent_runs', args(['limit', limit])),
  agentHealth: () => callBackend<R.AgentHealthReport>('agent_health', args()),
  nanoBananaCall: (prompt: string) => callBackend<string>('nano_banana_call', args(['prompt', prompt])),
  saveAttachment: (messageId: string, chatId: string, filename: string, mimeType: string, base64Data: string) =>
    callBackend<R.SaveAttachmentResult>(
      'save_attachment',
      args(['messageId', messageId], ['chatId', chatId], ['filename', filename], ['mimeType', mimeType], ['base64Data', base64Data]),
    ),
  loadAttachment: (attachmentId: string) => callBackend<string>('load_attachment', args(['attachmentId', attachmentId])),
  ttsSpeak: (text: string) => callBackend<boolean>('tts_speak', args(['text', text])),
  sttStatus: () => callBackend<R.STTProviderStatus>('stt_status', args()),
  sttTranscribe: (audioPath: string) => callBackend<string>('stt_transcribe', args(['audioPath', audioPath])),
  setSttConfig: (bin?: string | null, modelPath?: string | null) =>
    callBackend<boolean>('set_stt_config', args(['bin', bin], ['modelPath', modelPath])),
  getAuditTail: (limit?: number) => callBackend<string[]>('get_audit_tail', args(['limit', limit])),
  verifyAuditChain: () => callBackend<R.AuditVerificationReport>('verify_audit_chain', args()),
  wipeLocalData: () => callBackend<boolean>('wipe_local_data', args()),
  storageStats: () => callBackend<R.StorageStats>('storage_stats', args()),
  exportEncryptedBackup: () => callBackend<R.BackupExportResult>('export_encrypted_backup', args()),
  restoreEncryptedBackup: (backupDir: string) =>
    callBackend<boolean>('restore_encrypted_backup', args(['backupDir', backupDir])),
  openExternalUrl: (url: string) => callBackend<boolean | null>('open_external_url', args(['url', url])),
  setOnlineMode: (onlineMode: boolean) => callBackend<boolean>('set_online_mode', args(['onlineMode', onlineMode])),
  systemCpuStats: () => callBackend<R.CpuStats>('system_cpu_stats', args()),
  systemMemoryDisk: () => callBackend<R.MemoryDiskStats>('system_memory_disk', args()),
  systemNetworkStats: () => callBackend<R.NetworkStats>('system_network_stats', args()),
  systemBattery: () => callBackend<R.BatteryInfo | null>('system_battery', args()),
  systemProcesses: () => callBackend<R.ProcessInfo[]>('system_processes', args()),
  systemKillProcess: (pid: number) => callBackend<null>('system_kill_process', args(['pid', pid])),
  mediaNowPlaying: () => callBackend<R.NowPlaying | null>('media_now_playing', args()),
  mediaControl: (action: string) => callBackend<null>('media_control', args(['action', action])),
  captureScreenshot: (mode: string, dataDir: string) =>
    callBackend<R.ScreenshotResult>('capture_screenshot', args(['mode', mode], ['dataDir', dataDir])),
  listScreenshots: (dataDir: string) => callBackend<R.ScreenshotResult[]>('list_screenshots', args(['dataDir', dataDir])),
  clipboardRead: () => callBackend<string | null>('clipboard_read', args()),
  fetchRss: (urls: string[]) => callBackend<R.RssEntry[]>('fetch_rss', args(['urls', urls])),
  systemVpnStatus: () => callBackend<R.VpnStatus>('system_vpn_status', args()),
  dockerListContainers: () => callBackend<R.ContainerInfo[]>('docker_list_containers', args()),
  dockerControl: (containerId: string, action: string) =>
    callBackend<null>('docker_control', args(['containerId', containerId], ['action', action])),
  dockerLogs: (containerId: string) => callBackend<string>('docker_logs', args(['containerId', containerId])),
  storeWalletKey: (privateKeyHex: string) => callBackend<boolean>('store_wallet_key', args(['privateKeyHex', privateKeyHex])),
  loadWalletKey: () => callBackend<string | null>('load_wallet_key', args()),
  deleteWalletKey: () => callBackend<boolean>('delete_wallet_key', args()),
  runtimeMode: (): string => (isDesktopRuntime() ? DESKTOP_RUNTIME_NAME : 'web-fallback'),
};

export type BackendApi = typeof backendApi;
