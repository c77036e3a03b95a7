// Demonstration data for development builds: eight chats with short scripted conversations and
// a set of installed widgets. Times count back from the moment this module was loaded.
import type { ChatRecord, MessageRecord } from '../stores/records';

const LOADED_AT = Date.now();
const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const MESSAGE_SPACING_MS = 90_000;

interface SeedChat extends ChatRecord {
  script: [sender: string, text: string][];
}

const SEED: SeedChat[] = [
  {
    id: 'chat-kestrel',
    name: 'kestrel.eth',
    chatType: 'direct',
    pinned: true,
    unreadCount: 0,
    lastTimestamp: LOADED_AT - 2 * MINUTE,
    peerWalletAddress: '0x5e2a8c4b1f0d93e7a6b2c8d4f1e0a9b7c3d5e6f1',
    script: [
      ['kestrel', 'Morning! Did the relay upgrade go through?'],
      ['me', 'Yes, rolled out at 7. Latency is down a bit.'],
      ['kestrel', 'Nice. I saw the sync catch up instantly.'],
      ['kestrel', 'Can you send me the new endpoint?'],
      ['me', 'Sent it in the ops channel.'],
      ['kestrel', 'Got it, thanks 🙌'],
    ],
  },
  {
    id: 'chat-marten',
    name: 'marten.eth',
    chatType: 'direct',
    pinned: false,
    unreadCount: 3,
    lastTimestamp: LOADED_AT - 12 * MINUTE,
    peerWalletAddress: '0x9b41d07c2e8f5a63b1d4c9e07f2a8b5c6d3e1f04',
    script: [
      ['marten', 'Hey, are you around later?'],
      ['marten', 'Want to go over the wallet name transfer.'],
      ['marten', 'Ping me when you are free.'],
    ],
  },
  {
    id: 'chat-cortex',
    name: 'Cortex',
    chatType: 'ai',
    pinned: true,
    unreadCount: 1,
    lastTimestamp: LOADED_AT - 25 * MINUTE,
    peerWalletAddress: null,
    script: [
      ['me', 'Summarize yesterday’s notes, please.'],
      ['cortex', 'Three threads: relay latency, the widget board, and the release checklist.'],
      ['cortex', 'Want me to draft the checklist?'],
    ],
  },
  {
    id: 'chat-ops',
    name: 'ops-team',
    chatType: 'group',
    pinned: false,
    unreadCount: 0,
    lastTimestamp: LOADED_AT - 3 * HOUR,
    peerWalletAddress: null,
    script: [
      ['wren.eth', 'Deploy window is 14:00 today.'],
      ['kestrel.eth', 'Backups verified this morning.'],
      ['wren.eth', 'Great, I will start the rollout.'],
      ['me', 'Watching the dashboards.'],
    ],
  },
  {
    id: 'chat-wren',
    name: 'wren.eth',
    chatType: 'direct',
    pinned: false,
    unreadCount: 0,
    lastTimestamp: LOADED_AT - 6 * HOUR,
    peerWalletAddress: '0x3c7e9a1b5d2f8c4e6a0b7d9f1c3e5a7b9d2f4c68',
    script: [
      ['wren', 'Coffee tomorrow?'],
      ['me', 'Sure, 10 at the usual place.'],
    ],
  },
  {
    id: 'chat-qwen',
    name: 'Qwen',
    chatType: 'ai',
    pinned: false,
    unreadCount: 0,
    lastTimestamp: LOADED_AT - 24 * HOUR,
    peerWalletAddress: null,
    script: [
      ['me', 'Write a function that debounces a callback.'],
      ['qwen', 'Here is a small debounce helper with a cancel method.'],
    ],
  },
  {
    id: 'chat-vault',
    name: 'vault-bot',
    chatType: 'ai',
    pinned: false,
    unreadCount: 0,
    lastTimestamp: LOADED_AT - 48 * HOUR,
    peerWalletAddress: null,
    script: [['vault', 'Audit chain verified: all entries intact.']],
  },
  {
    id: 'chat-fennel',
    name: 'fennel.eth',
    chatType: 'direct',
    pinned: false,
    unreadCount: 2,
    lastTimestamp: LOADED_AT - 90 * MINUTE,
    peerWalletAddress: '0xd8f2b6a4c0e1973b5d7f9a2c4e6b8d0f1a3c5e79',
    script: [
      ['fennel', 'Payment intent sent for the design work.'],
      ['fennel', 'Let me know once it clears.'],
    ],
  },
];

export const DEV_SEED_CHATS: ChatRecord[] = SEED.map(({ script: _script, ...chat }) => chat);

export const DEV_SEED_MESSAGES: Record<string, MessageRecord[]> = Object.fromEntries(
  SEED.map((chat) => {
    const n = chat.script.length;
    const last = chat.lastTimestamp ?? LOADED_AT;
    return [
      chat.id,
      chat.script.map(([sender, plaintext], i) => ({
        messageId: `${chat.id}-msg-${i}`,
        chatId: chat.id,
        senderId: sender,
        plaintext,
        timestamp: last - (n - 1 - i) * MESSAGE_SPACING_MS,
        status: sender === 'me' ? 'read' : 'received',
        replyTo: null,
      })),
    ];
  }),
);

export const DEV_SEED_WIDGETS = [
  'hyperliquid-dashboard',
  'x-feed',
  'defi_positions',
  'dex_volume',
  'gas_tracker',
  'market_sentiment',
  'on_chain_alerts',
  'positions',
  'price_ticker',
  'whale_alerts',
  'call-readiness',
  'quorin-readiness',
  'notes',
  'calculator',
  'weather',
  'crypto_tracker',
  'system_monitor',
  'pomodoro-timer',
  'world_clock',
  'vpn_status',
];

export const DEV_SEED_ENABLED_WIDGETS = [
  'hyperliquid-dashboard',
  'x-feed',
  'defi_positions',
  'gas_tracker',
  'price_ticker',
  'call-readiness',
  'weather',
  'crypto_tracker',
];

export const SIMULATED_MESSAGE_TEXT =
  'Just saw the new relay build land. Can you check whether the payment intent from this morning went through?';
