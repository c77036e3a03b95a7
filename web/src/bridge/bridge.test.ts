import { afterEach, describe, expect, it, vi } from 'vitest';
import { backendApi } from './backendApi';
import { callBackend, isDesktopRuntime } from './callBackend';
import { errorText } from '../text/errorText';
import { resetWebFallback } from './webFallback';
import type { ShellPageApi } from '../shell';

type Handler = (e: { event: string; payload: unknown }) => void;

/** A fake page API recording calls; `invoke` answers through `answer`. */
function fakeShell(answer: (cmd: string, args?: Record<string, unknown>) => Promise<unknown> = () => Promise.resolve(null)) {
  const handlers = new Set<Handler>();
  const unlistened: number[] = [];
  const api: ShellPageApi & { handlers: Set<Handler>; unlistened: number[] } = {
    inDesktop: true,
    invoke: vi.fn(answer),
    listen: vi.fn(async (_event: string, h: Handler) => {
      handlers.add(h);
      return () => {
        handlers.delete(h);
        unlistened.push(1);
      };
    }),
    unlisten: vi.fn(async () => undefined),
    handlers,
    unlistened,
  };
  window.__VESK_SHELL__ = api;
  return api;
}

afterEach(() => resetWebFallback());

// Wrapper, command, and the command's argument keys in order.
const WRAPPERS: [keyof typeof backendApi, string, string[]][] = [
  ['appStatus', 'app_status', []],
  ['bootstrapApp', 'bootstrap_app', ['username', 'pin', 'deviceName']],
  ['verifyPin', 'verify_pin', ['pin']],
  ['lockApp', 'lock_app', []],
  ['createChat', 'create_chat', ['name', 'chatType']],
  ['ensureLinkedChat', 'ensure_linked_chat', ['chatId', 'name', 'chatType', 'sessionKeyHex']],
  ['listChats', 'list_chats', []],
  ['listMessages', 'list_messages', ['chatId']],
  ['sendMessage', 'send_message', ['chatId', 'senderId', 'plaintext', 'replyTo']],
  ['deleteMessage', 'delete_message', ['messageId']],
  ['listPendingQueue', 'list_pending_queue', []],
  ['markQueueSent', 'mark_queue_sent', ['queueId']],
  ['setMessageStatus', 'set_message_status', ['messageId', 'status']],
  ['ingestRemoteEnvelope', 'ingest_remote_envelope', ['envelope']],
  ['getEncryptionAudit', 'get_encryption_audit', ['chatId']],
  ['listAgents', 'list_agents', []],
  ['upsertAgent', 'upsert_agent', ['agent']],
  ['runOllamaChat', 'run_ollama_chat', ['model', 'prompt']],
  ['ollamaModels', 'ollama_models', []],
  ['runOpenClaw', 'run_openclaw', ['agent', 'input', 'background']],
  ['runOrchestratedAgent', 'run_orchestrated_agent', ['agent', 'input', 'profile', 'retries', 'timeoutMs']],
  ['runOrchestratedAgentStream', 'run_orchestrated_agent_stream', ['streamId', 'chatId', 'agent', 'input', 'profile', 'retries', 'timeoutMs']],
  ['runDevinAgent', 'run_devin_agent', ['agent', 'input', 'timeoutMs']],
  ['listAgentRuns', 'list_agent_runs', ['limit']],
  ['agentHealth', 'agent_health', []],
  ['nanoBananaCall', 'nano_banana_call', ['prompt']],
  ['saveAttachment', 'save_attachment', ['messageId', 'chatId', 'filename', 'mimeType', 'base64Data']],
  ['loadAttachment', 'load_attachment', ['attachmentId']],
  ['ttsSpeak', 'tts_speak', ['text']],
  ['sttStatus', 'stt_status', []],
  ['sttTranscribe', 'stt_transcribe', ['audioPath']],
  ['setSttConfig', 'set_stt_config', ['bin', 'modelPath']],
  ['getAuditTail', 'get_audit_tail', ['limit']],
  ['verifyAuditChain', 'verify_audit_chain', []],
  ['wipeLocalData', 'wipe_local_data', []],
  ['storageStats', 'storage_stats', []],
  ['exportEncryptedBackup', 'export_encrypted_backup', []],
  ['restoreEncryptedBackup', 'restore_encrypted_backup', ['backupDir']],
  ['openExternalUrl', 'open_external_url', ['url']],
  ['setOnlineMode', 'set_online_mode', ['onlineMode']],
  ['systemCpuStats', 'system_cpu_stats', []],
  ['systemMemoryDisk', 'system_memory_disk', []],
  ['systemNetworkStats', 'system_network_stats', []],
  ['systemBattery', 'system_battery', []],
  ['systemProcesses', 'system_processes', []],
  ['systemKillProcess', 'system_kill_process', ['pid']],
  ['mediaNowPlaying', 'media_now_playing', []],
  ['mediaControl', 'media_control', ['action']],
  ['captureScreenshot', 'capture_screenshot', ['mode', 'dataDir']],
  ['listScreenshots', 'list_screenshots', ['dataDir']],
  ['clipboardRead', 'clipboard_read', []],
  ['fetchRss', 'fetch_rss', ['urls']],
  ['systemVpnStatus', 'system_vpn_status', []],
  ['dockerListContainers', 'docker_list_containers', []],
  ['dockerControl', 'docker_control', ['containerId', 'action']],
  ['dockerLogs', 'docker_logs', ['containerId']],
  ['storeWalletKey', 'store_wallet_key', ['privateKeyHex']],
  ['loadWalletKey', 'load_wallet_key', []],
  ['deleteWalletKey', 'delete_wallet_key', []],
];

describe('backendApi wrappers', () => {
  it('has exactly the 59 command wrappers and runtimeMode', () => {
    expect(WRAPPERS).toHaveLength(59);
    expect(Object.keys(backendApi).sort()).toEqual([...WRAPPERS.map((w) => w[0]), 'runtimeMode'].sort());
  });

  it.each(WRAPPERS)('%s sends %s with its keys in order, leaving out what was not given', async (wrapper, cmd, keys) => {
    const shell = fakeShell();
    const call = backendApi[wrapper] as (...a: unknown[]) => Promise<unknown>;
    await call(...keys.map((_, i) => `v${i}`), () => undefined);
    const [sentCmd, sentArgs] = vi.mocked(shell.invoke).mock.calls[0];
    expect(sentCmd).toBe(cmd);
    expect(Object.keys(sentArgs ?? {})).toEqual(keys);
    expect(Object.values(sentArgs ?? {})).toEqual(keys.map((_, i) => `v${i}`));

    vi.mocked(shell.invoke).mockClear();
    await call(...keys.map(() => undefined), () => undefined);
    expect(vi.mocked(shell.invoke).mock.calls[0][1]).toEqual(wrapper === 'listAgentRuns' ? { limit: 20 } : {});
  });
});

describe('callBackend', () => {
  it.each([
    ['missing', () => delete window.__VESK_SHELL__],
    ['false', () => ((window as { __VESK_SHELL__?: unknown }).__VESK_SHELL__ = { inDesktop: false })],
    [
      'throwing',
      () =>
        Object.defineProperty(window, '__VESK_SHELL__', {
          configurable: true,
          get() {
            throw new Error('no');
          },
        }),
    ],
  ])('uses the fallback when the desktop flag is %s', async (_n, setFlag) => {
    setFlag();
    expect(isDesktopRuntime()).toBe(false);
    await expect(callBackend('ollama_models')).resolves.toEqual(['llama', 'qwen3-coder']);
    expect(backendApi.runtimeMode()).toBe('web-fallback');
    delete (window as { __VESK_SHELL__?: unknown }).__VESK_SHELL__;
  });

  it('rejects with the plain text inside the desktop window and with an Error in the browser', async () => {
    fakeShell(() => Promise.reject('App is locked'));
    const desktop = await callBackend('list_chats').catch((e: unknown) => e);
    expect(desktop).toBe('App is locked');
    expect(errorText(desktop)).toBe('App is locked');

    delete window.__VESK_SHELL__;
    const browser = await callBackend('scan_project').catch((e: unknown) => e);
    expect(browser).toBeInstanceOf(Error);
    expect(errorText(browser)).toBe('Unknown command in web fallback: scan_project');
  });
});

describe('runOrchestratedAgentStream', () => {
  it('hands each of two concurrent streams only its own chunks and unlistens when each settles', async () => {
    const pending = new Map<string, { resolve: (v: unknown) => void; reject: (e: unknown) => void }>();
    const shell = fakeShell(
      (_cmd, a) => new Promise((resolve, reject) => pending.set(String(a?.streamId), { resolve, reject })),
    );
    const a: string[] = [];
    const b: string[] = [];
    const runA = backendApi.runOrchestratedAgentStream('s-a', 'c', 'main', 'hi', 'llama', 0, 1000, (c) => a.push(c));
    const runB = backendApi.runOrchestratedAgentStream('s-b', 'c', 'main', 'yo', 'llama', 0, 1000, (c) => b.push(c));
    await vi.waitFor(() => expect(pending.size).toBe(2), 5_000);
    const emit = (payload: unknown) => shell.handlers.forEach((h) => h({ event: 'vesk://agent-stream', payload }));
    emit({ streamId: 's-a', chunk: 'A1' });
    emit({ streamId: 's-b', chunk: 'B1' });
    emit({ streamId: 's-a', chunk: '' });
    emit(null);
    emit({ streamId: 's-x', chunk: 'X' });
    emit({ streamId: 's-a', chunk: 'A2', done: true });

    pending.get('s-a')!.resolve({ runId: 'r', status: 'completed', stdout: 'A1A2', stderr: '', metadata: null });
    await expect(runA).resolves.toMatchObject({ stdout: 'A1A2' });
    expect(shell.unlistened).toHaveLength(1);
    pending.get('s-b')!.reject('AGENT_DISABLED: main');
    await expect(runB).rejects.toBe('AGENT_DISABLED: main');
    expect(shell.unlistened).toHaveLength(2);
    expect(a).toEqual(['A1', 'A2']);
    expect(b).toEqual(['B1']);
    expect(vi.mocked(shell.listen).mock.calls.map((c) => c[0])).toEqual(['vesk://agent-stream', 'vesk://agent-stream']);
  });

  it('fails before the command is sent when the subscription cannot be made', async () => {
    const shell = fakeShell();
    vi.mocked(shell.listen).mockRejectedValueOnce('no events');
    await expect(backendApi.runOrchestratedAgentStream('s', 'c', 'a', 'i', 'p', 0, 1, () => undefined)).rejects.toBe('no events');
    expect(shell.invoke).not.toHaveBeenCalled();
  });

  it('in the browser runs the plain orchestrated command and hands its stdout on once', async () => {
    const chunks: string[] = [];
    const result = await backendApi.runOrchestratedAgentStream('s', 'c', 'a', 'i', 'qwen', 2, 1, (c) => chunks.push(c));
    expect(chunks).toEqual(['[web fallback] orchestrator unavailable in browser mode']);
    expect(result.metadata).toMatchObject({ profile: 'qwen', modelUsed: 'qwen', retryCount: 2 });
  });
});
