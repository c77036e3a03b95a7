import { afterEach, describe, expect, it, vi } from 'vitest';
import { decodeEnvelopeBody, encodePlaintextEnvelope } from '../relay/envelope';
import { backendApi } from './backendApi';
import { FALLBACK_TEXTS, resetWebFallback, webFallback } from './webFallback';

afterEach(() => resetWebFallback());

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

describe('webFallback fixed answers', () => {
  it.each([
    ['app_status', { initialized: false, locked: true, username: null, userId: null, deviceId: null, onlineMode: false }],
    ['ollama_models', ['llama', 'qwen3-coder']],
    ['nano_banana_call', 'Nano Banana key missing or offline.'],
    ['list_agent_runs', []],
    ['get_audit_tail', []],
    ['list_screenshots', []],
    ['fetch_rss', []],
    ['docker_list_containers', []],
    ['load_attachment', ''],
    ['stt_transcribe', ''],
    ['tts_speak', true],
    ['set_stt_config', true],
    ['lock_app', true],
    ['system_kill_process', null],
    ['media_control', null],
    ['docker_control', null],
    ['media_now_playing', null],
    ['clipboard_read', null],
    ['load_wallet_key', null],
    ['docker_logs', '[web fallback] docker logs unavailable'],
    ['stt_status', { provider: 'whisper.cpp', available: false, hint: 'Install whisper-cli to enable local STT.', binaryPath: 'whisper-cli', modelPath: '', modelConfigured: false }],
    ['verify_audit_chain', { valid: true, totalEntries: 0, firstTs: null, lastTs: null, headHash: null, tailHash: null, issues: [] }],
    ['system_cpu_stats', { per_core: [12, 8, 15, 5, 20, 3, 10, 7], load_avg: [1.2, 1.5, 1.8], core_count: 8 }],
    ['system_memory_disk', { total_memory: 17179869184, used_memory: 10737418240, available_memory: 6442450944, total_swap: 4294967296, used_swap: 1073741824, disks: [{ mount: '/', total: 500107862016, available: 125026965504, fs_type: 'apfs' }] }],
    ['system_network_stats', { interfaces: [{ name: 'en0', received: 1073741824, transmitted: 536870912 }] }],
    ['system_battery', { percentage: 72, charging: false, time_remaining_mins: 195, cycle_count: 312, health_percent: 91 }],
    ['system_processes', [{ pid: 1234, name: 'node', cpu: 15.2, memory: 524288000, status: 'Running' }, { pid: 5678, name: 'Spotlight', cpu: 8.1, memory: 209715200, status: 'Running' }]],
    ['system_vpn_status', { vpn_active: false, vpn_interface: null, services: ['Wi-Fi', 'Ethernet'] }],
    ['storage_stats', { chats: 0, messages: 0, attachments: 0, pendingQueue: 0, lastMessageTs: null }],
  ])('%s', async (cmd, expected) => {
    await expect(webFallback(cmd, {})).resolves.toEqual(expected);
  });

  it('answers the agent commands with web-fallback runs and health', async () => {
    await expect(webFallback('run_ollama_chat', {})).resolves.toMatch(/^\[web fallback\]/);
    await expect(webFallback('run_openclaw', {})).resolves.toMatchObject({
      status: 'completed',
      stdout: '[web fallback] openclaw unavailable in browser mode',
      stderr: '',
      metadata: { profile: 'llama', modelUsed: 'llama', retryCount: 0, durationMs: 0, attempt: 0 },
    });
    const orchestrated = (await webFallback('run_orchestrated_agent', {})) as { runId: string; metadata: unknown };
    expect(orchestrated.runId).toMatch(UUID);
    expect(orchestrated.metadata).toEqual({ profile: 'llama', modelUsed: 'llama', retryCount: 0, durationMs: 0, attempt: 0 });
    const devin = (await webFallback('run_devin_agent', {})) as { status: string; stdout: string; stderr: string; metadata: unknown };
    expect(devin).toMatchObject({ status: 'failed', stdout: '', metadata: null });
    expect(devin.stderr).toMatch(/^\[web fallback\]/);
    await expect(webFallback('agent_health', {})).resolves.toMatchObject({
      openclaw: { available: false, version: null },
      ollama: { available: false, baseUrl: 'http://localhost:11434', models: [] },
    });
    const shot = (await webFallback('capture_screenshot', {})) as { path: string; timestamp: number };
    expect(shot.path).toBe('/tmp/screenshot_mock.png');
    expect(Math.abs(shot.timestamp - Date.now() / 1000)).toBeLessThan(5);
  });

  it('lists the four agents and lets upsert replace or append; results are copies', async () => {
    const agents = (await backendApi.listAgents()) as { id: string; enabled: boolean; permissions: { internet: boolean } }[];
    expect(agents.map((a) => a.id)).toEqual(['openclaw', 'qwen', 'devin', 'code_assistant']);
    expect(agents[2]).toMatchObject({ enabled: false, model: 'devin-api', mode: 'task', permissions: { filesystem: false, internet: true } });
    agents[0].permissions.internet = true;
    const perms = { readChat: false, writeMessages: false, filesystem: false, internet: false };
    await backendApi.upsertAgent({ id: 'qwen', name: 'Q', enabled: false, model: 'm', mode: 'chat', permissions: perms });
    await backendApi.upsertAgent({ id: 'new', name: 'N', enabled: true, model: 'm', mode: 'chat', permissions: perms });
    const again = await backendApi.listAgents();
    expect(again.map((a) => a.id)).toEqual(['openclaw', 'qwen', 'devin', 'code_assistant', 'new']);
    expect(again[0].permissions.internet).toBe(false);
    expect(again[1].name).toBe('Q');
  });
});

describe('webFallback memory', () => {
  it('verifies only the PIN of the last bootstrap and unlocks on success', async () => {
    await expect(backendApi.verifyPin('1234')).resolves.toBe(false);
    const boot = await backendApi.bootstrapApp('alice', '1234', 'vesk-desktop');
    expect(boot.username).toBe('alice');
    expect(boot.userId).toMatch(UUID);
    await backendApi.lockApp();
    await expect(backendApi.verifyPin('9999')).resolves.toBe(false);
    await expect(backendApi.appStatus()).resolves.toMatchObject({ locked: true, initialized: true });
    await expect(backendApi.verifyPin('1234')).resolves.toBe(true);
    await expect(backendApi.appStatus()).resolves.toMatchObject({ locked: false, username: 'alice' });
    await backendApi.bootstrapApp(undefined as unknown as string, '5555', 'x');
    await expect(backendApi.verifyPin('1234')).resolves.toBe(false);
    await expect(backendApi.appStatus()).resolves.toMatchObject({ username: 'local' });
  });

  it('keeps the wallet key until deleted or the page reloads', async () => {
    await backendApi.storeWalletKey('ab'.repeat(32));
    await expect(backendApi.loadWalletKey()).resolves.toBe('ab'.repeat(32));
    await backendApi.deleteWalletKey();
    await expect(backendApi.loadWalletKey()).resolves.toBeNull();
    await backendApi.storeWalletKey('cd'.repeat(32));
    resetWebFallback();
    await expect(backendApi.loadWalletKey()).resolves.toBeNull();
  });

  it('sends into a queue of plaintext envelopes, deletes, counts and wipes', async () => {
    const chat = await backendApi.createChat('Team', undefined as unknown as string);
    expect(chat).toMatchObject({ name: 'Team', chatType: 'direct', pinned: false, unreadCount: 0 });
    const sent = await backendApi.sendMessage(chat.id, 'me', 'hello');
    await backendApi.sendMessage(chat.id, 'me', 'again', 'm-1');
    const msgs = await backendApi.listMessages(chat.id);
    expect(msgs.map((m) => [m.plaintext, m.status, m.replyTo])).toEqual([
      ['hello', 'pending', null],
      ['again', 'pending', 'm-1'],
    ]);
    const queue = await backendApi.listPendingQueue();
    expect(queue).toHaveLength(2);
    expect(queue[0]).toMatchObject({ id: sent.queueId, messageId: sent.messageId, status: 'pending', attempts: 0 });
    expect(decodeEnvelopeBody(queue[0].payload.ciphertext)?.content).toBe('hello');
    queue[0].payload.chatId = 'tampered';
    await backendApi.markQueueSent(sent.queueId);
    const left = await backendApi.listPendingQueue();
    expect(left).toHaveLength(1);
    await backendApi.setMessageStatus(sent.messageId, 'delivered');
    await expect(backendApi.storageStats()).resolves.toMatchObject({ chats: 1, messages: 2, pendingQueue: 1 });
    await backendApi.deleteMessage(left[0].messageId);
    await expect(backendApi.listPendingQueue()).resolves.toEqual([]);
    expect((await backendApi.listMessages(chat.id)).map((m) => m.status)).toEqual(['delivered']);
    await expect(backendApi.getEncryptionAudit(chat.id)).resolves.toEqual({ chatId: chat.id, provider: 'local-sodium', keyFingerprint: 'MOCK-FINGERPRINT', messageCount: 1 });
    await backendApi.wipeLocalData();
    await expect(backendApi.listChats()).resolves.toEqual([]);
  });

  it('ingests envelopes into named chats once per message id', async () => {
    const env = encodePlaintextEnvelope({ messageId: 'm1', senderId: '0x1234567890abcdef', chatId: 'chat-aaaaaaaaaa', content: 'hey', timestamp: 42, replyTo: 'r0' });
    await backendApi.ingestRemoteEnvelope(env);
    await backendApi.ingestRemoteEnvelope(env);
    await backendApi.ingestRemoteEnvelope({ ...env, messageId: 'm2', ciphertext: btoa('raw bytes'), timestamp: 50 });
    await backendApi.ingestRemoteEnvelope({ ...env, messageId: 'm3', ciphertext: '%%%', senderId: 'dev', chatId: 'abcdefghijk' });
    const chats = await backendApi.listChats();
    expect(chats.map((c) => [c.name, c.lastTimestamp])).toEqual([
      ['Relay abcdefgh', 42],
      ['Wallet 0x1234...cdef', 50],
    ]);
    const msgs = await backendApi.listMessages('chat-aaaaaaaaaa');
    expect(msgs.map((m) => [m.plaintext, m.status, m.replyTo])).toEqual([
      ['hey', 'received', 'r0'],
      ['raw bytes', 'received', null],
    ]);
    expect((await backendApi.listMessages('abcdefghijk'))[0].plaintext).toBe('[Encrypted message]');
    const linked = await backendApi.ensureLinkedChat('chat-aaaaaaaaaa', 'Other', 'group', 'k');
    expect(linked.name).toBe('Wallet 0x1234...cdef');
  });

  it('opens only http(s) links, without opener', async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await expect(backendApi.openExternalUrl('HTTPS://example.test/x')).resolves.toBe(false);
    expect(open).toHaveBeenCalledWith('HTTPS://example.test/x', '_blank', 'noopener,noreferrer');
    const err = await backendApi.openExternalUrl('file:///etc/passwd').catch((e: unknown) => e);
    expect(err).toBeInstanceOf(Error);
    expect((err as Error).message).toBe('Only http(s) URLs are allowed.');
  });

  it('rejects unknown commands, the streaming command among them', async () => {
    for (const cmd of ['scan_project', 'launch_session', 'run_orchestrated_agent_stream']) {
      await expect(webFallback(cmd, {})).rejects.toThrow(`Unknown command in web fallback: ${cmd}`);
    }
  });
});

describe('webFallback edge answers', () => {
  it('refuses backups: a browser has no store to save or restore', async () => {
    await expect(webFallback('export_encrypted_backup', {})).rejects.toThrow(FALLBACK_TEXTS.backups);
    await expect(webFallback('restore_encrypted_backup', { backupDir: '/definitely/not/a/backup' })).rejects.toThrow(FALLBACK_TEXTS.backups);
    expect(FALLBACK_TEXTS.backups).toMatch(/^Backups need the desktop app/);
  });

  it('refuses upsert_agent without an agent and keeps the list as it was', async () => {
    const before = await webFallback('list_agents', {});
    for (const agent of [undefined, null, 'devin', []]) {
      await expect(webFallback('upsert_agent', agent === undefined ? {} : { agent })).rejects.toThrow(
        'invalid args `agent` for command `upsert_agent`',
      );
    }
    expect(await webFallback('list_agents', {})).toEqual(before);
  });

  it('after a reload, unlocks with the PIN whose digest the page kept', async () => {
    const { makePinHash } = await import('../stores/pinDigest');
    localStorage.setItem('vesk-auth', JSON.stringify({ state: { flowState: 'login', pinHash: makePinHash('2468') }, version: 0 }));
    expect(await webFallback('verify_pin', { pin: '1357' })).toBe(false);
    expect(await webFallback('verify_pin', { pin: '2468' })).toBe(true);
    localStorage.removeItem('vesk-auth');
    expect(await webFallback('verify_pin', { pin: '2468' })).toBe(false);
  });
});
