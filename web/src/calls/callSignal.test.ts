import { describe, expect, it } from 'vitest';
import { makeCallSignal, newCallId, readCallSignal } from './callSignal';

const head = { callId: 'k', chatId: 'c', fromDeviceId: 'd', mode: 'video', event: 'ice', ts: 5 };
const candidate = { candidate: 'candidate:1 1 udp 1 127.0.0.1 5000 typ host', sdpMid: '0', sdpMLineIndex: 0, usernameFragment: 'u' };

describe('call signals', () => {
  it('makes a call id from the UUID source, else from the clock and a random fraction', () => {
    expect(newCallId(() => '0b5c2f6e-7a51-4c55-9f0e-3d1b1e0c8a11')).toBe('0b5c2f6e-7a51-4c55-9f0e-3d1b1e0c8a11');
    expect(newCallId(null, 1_700_000_000_000, 0.5)).toBe('call-1700000000000-i');
    expect(newCallId()).toMatch(/^[0-9a-f-]{36}$/);
  });

  it('writes the keys in order, whatever order the extras come in', () => {
    const signal = makeCallSignal({ callId: 'k', chatId: 'c', fromDeviceId: 'd', mode: 'voice', event: 'hangup', ts: 1 }, { reason: 'local hangup' });
    expect(JSON.stringify(signal)).toBe('{"callId":"k","chatId":"c","fromDeviceId":"d","mode":"voice","event":"hangup","ts":1,"reason":"local hangup"}');
  });

  it('reads a candidate with its nullable parts, and refuses shapes that are not signals', () => {
    expect(readCallSignal({ ...head, candidate: { candidate: candidate.candidate } })).toEqual({
      ...head,
      candidate: { candidate: candidate.candidate, sdpMid: null, sdpMLineIndex: null, usernameFragment: null },
    });
    const bad: unknown[] = [
      null,
      [],
      { ...head, candidate: { ...candidate, sdpMLineIndex: 70_000 } },
      { ...head, candidate: { ...candidate, sdpMid: 3 } },
      { ...head, candidate: 'candidate:1' },
      { ...head, event: 'offer', sdp: 42 },
      { ...head, event: 'offer', ts: '5' },
      { ...head, event: 'ring', callId: ' ' },
      { ...head, event: 'ring', fromDeviceId: undefined },
    ];
    for (const v of bad) expect(readCallSignal(v), JSON.stringify(v)).toBeNull();
  });
});
