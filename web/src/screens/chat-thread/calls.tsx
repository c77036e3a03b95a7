// The places the voice and video calls take in the thread: buttons in the header, a panel
// under it while a call is not idle. Until calls are built both stay empty.
import type { ChatRecord } from '../../stores';

export function CallButtons(_props: { chat: ChatRecord }) {
  return null;
}

export function CallPanel(_props: { chat: ChatRecord }) {
  return null;
}
