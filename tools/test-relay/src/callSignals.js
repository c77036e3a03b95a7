// What the relay lets through of a call's signalling. Only loopback ICE candidates are passed
// on, in "ice" signals and inside session descriptions alike, so two pages on this machine
// reach each other over 127.0.0.1 and no media is ever sent to another address.

const EVENTS = new Set(['ring', 'offer', 'answer', 'ice', 'hangup', 'reject']);
const LOOPBACK = new Set(['127.0.0.1', '::1', '[::1]']);

const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

/** The address of an ICE candidate line ("candidate:F C proto prio ADDRESS port typ ..."). */
export function candidateAddress(text) {
  const fields = String(text).trim().replace(/^a=/, '').split(/\s+/);
  if (!/^candidate:/.test(fields[0] ?? '') || fields.length < 8) return null;
  return fields[4];
}

export function isLoopbackCandidate(text) {
  const address = candidateAddress(text);
  return address !== null && LOOPBACK.has(address.toLowerCase());
}

/** The SDP without its non-loopback candidate lines (line endings kept as they were). */
export function loopbackOnlySdp(sdp) {
  return sdp
    .split(/(?<=\n)/)
    .filter((line) => !/^a=candidate:/.test(line) || isLoopbackCandidate(line))
    .join('');
}

/**
 * The signal to forward, null to drop it without a word (a candidate that is not loopback),
 * or {error} for a signal that is not one.
 */
export function checkCallSignal(signal) {
  if (!isObject(signal)) return { error: 'webrtc-signal needs a signal object' };
  if (typeof signal.callId !== 'string' || signal.callId === '' || !EVENTS.has(signal.event)) {
    return { error: 'webrtc-signal needs a callId and a known event' };
  }
  if (signal.event === 'ice') {
    if (!isObject(signal.candidate) || typeof signal.candidate.candidate !== 'string') {
      return { error: 'an ice signal needs a candidate' };
    }
    return isLoopbackCandidate(signal.candidate.candidate) ? { signal } : null;
  }
  if (signal.sdp !== undefined) {
    if (typeof signal.sdp !== 'string') return { error: 'sdp must be text' };
    return { signal: { ...signal, sdp: loopbackOnlySdp(signal.sdp) } };
  }
  return { signal };
}
