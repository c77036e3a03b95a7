// The back end's result records as the bridge hands them on (keys as on the wire).
import type { QueueItem } from '../stores/records';

export interface AppStatus {
  initialized: boolean;
  locked: boolean;
  username: string | null;
  userId: string | null;
  deviceId: string | null;
  onlineMode: boolean;
}
export interface BootstrapResult {
  userId: string;
  username: string;
  deviceId: string;
}
export interface ChatSummary {
  id: string;
  name: string;
  chatType: string;
  pinned: boolean;
  unreadCount: number;
  lastTimestamp: number | null;
}
export interface DecryptedMessage {
  messageId: string;
  senderId: string;
  chatId: string;
  plaintext: string;
  timestamp: number;
  status: string;
  replyTo: string | null;
}
/** The back end's queue rows have the one queue item shape the front end keeps too. */
export type BackendQueueItem = QueueItem;
export interface SendMessageResult {
  messageId: string;
  queueId: string;
  timestamp: number;
}
export interface SaveAttachmentResult {
  attachmentId: string;
}
export interface BackupExportResult {
  backupDir: string;
  dbFile: string;
  auditFile: string;
}
export interface StorageStats {
  chats: number;
  messages: number;
  attachments: number;
  pendingQueue: number;
  lastMessageTs: number | null;
}
export interface EncryptionAuditInfo {
  chatId: string;
  provider: string;
  keyFingerprint: string;
  messageCount: number;
}
export interface AuditVerificationIssue {
  line: number;
  code: string;
  detail: string;
}
export interface AuditVerificationReport {
  valid: boolean;
  totalEntries: number;
  firstTs: number | null;
  lastTs: number | null;
  headHash: string | null;
  tailHash: string | null;
  issues: AuditVerificationIssue[];
}
export interface AgentPermissionSet {
  readChat: boolean;
  writeMessages: boolean;
  filesystem: boolean;
  internet: boolean;
}
export interface AgentConfig {
  id: string;
  name: string;
  enabled: boolean;
  model: string;
  mode: string;
  permissions: AgentPermissionSet;
}
export interface AgentRunMetadata {
  profile: string;
  modelUsed: string;
  retryCount: number;
  durationMs: number;
  attempt: number;
}
export interface AgentRunResult {
  runId: string;
  status: string;
  stdout: string;
  stderr: string;
  metadata: AgentRunMetadata | null;
}
export interface AgentRunRow {
  id: string;
  agentId: string;
  chatId: string | null;
  input: string;
  output: string | null;
  status: string;
  startedAt: number;
  endedAt: number | null;
}
export interface AgentStreamEvent {
  streamId: string;
  chatId: string;
  runId: string;
  chunk: string;
  done: boolean;
  error: string | null;
  profile: string;
  modelUsed: string;
}
export interface AgentBinaryStatus {
  available: boolean;
  version: string | null;
  hint: string | null;
}
export interface AgentOllamaStatus {
  available: boolean;
  baseUrl: string;
  models: string[];
  hint: string | null;
}
export interface AgentHealthReport {
  openclaw: AgentBinaryStatus;
  ollama: AgentOllamaStatus;
}
export interface STTProviderStatus {
  provider: string;
  available: boolean;
  hint: string | null;
  binaryPath: string | null;
  modelPath: string | null;
  modelConfigured: boolean;
}
export interface NowPlaying {
  track: string;
  artist: string;
  album: string;
  position_secs: number;
  duration_secs: number;
  playing: boolean;
  source: string;
}
export interface ScreenshotResult {
  path: string;
  timestamp: number;
}
export interface ContainerInfo {
  id: string;
  name: string;
  image: string;
  status: string;
  state: string;
  ports: string;
  created: string;
}
export interface BatteryInfo {
  percentage: number;
  charging: boolean;
  time_remaining_mins: number | null;
  cycle_count: number | null;
  health_percent: number | null;
}
export interface CpuStats {
  per_core: number[];
  load_avg: [number, number, number];
  core_count: number;
}
export interface ProcessInfo {
  pid: number;
  name: string;
  cpu: number;
  memory: number;
  status: string;
}
export interface DiskInfo {
  mount: string;
  total: number;
  available: number;
  fs_type: string;
}
export interface MemoryDiskStats {
  total_memory: number;
  used_memory: number;
  available_memory: number;
  total_swap: number;
  used_swap: number;
  disks: DiskInfo[];
}
export interface NetworkInterface {
  name: string;
  received: number;
  transmitted: number;
}
export interface NetworkStats {
  interfaces: NetworkInterface[];
}
export interface RssEntry {
  title: string;
  link: string;
  pub_date: string;
  summary: string;
  source: string;
}
export interface VpnStatus {
  vpn_active: boolean;
  vpn_interface: string | null;
  services: string[];
}
