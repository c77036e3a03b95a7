// Rings of chats whose thread is not on screen: while one rings, a toast says so, and a click
// opens the chat, where the thread takes the call over as incoming. A call that stops before
// its chat is opened leaves a "missed call" toast. Where the page cannot take calls, each ring
// is declined with that reason and a toast says so. Draws nothing of its own.
import { useEffect } from 'react';
import { showBidiControls } from '../components/bidiControls';
import { useNav } from '../frame/nav';
import { useToast } from '../frame/toast';
import { addCallSignalListener, emitCallSignal } from '../relay/callSignals';
import { authStore, chatStore } from '../stores';
import { callInbox, type HeldCall } from './callInbox';
import { pagePeerConnection } from './callSession';
import { makeCallSignal, REJECT_REASONS } from './callSignal';

function chatName(chatId: string): string {
  return chatStore.getState().chats.find((c) => c.id === chatId)?.name || 'Chat';
}

export const ringingText = (call: HeldCall) => showBidiControls(`Incoming ${call.mode} call in ${chatName(call.chatId)}: click to open`);
export const missedText = (call: HeldCall) => showBidiControls(`Missed ${call.mode} call in ${chatName(call.chatId)}`);
export const declinedText = (call: HeldCall) =>
  showBidiControls(`Declined a ${call.mode} call in ${chatName(call.chatId)}: this window cannot take calls on this device (its web view has no WebRTC).`);

/** Refuses a call this page can never answer, telling the caller why. */
function declineUntakeable(call: HeldCall): void {
  const deviceId = authStore.getState().deviceId;
  if (!deviceId) return;
  const head = { callId: call.callId, chatId: call.chatId, fromDeviceId: deviceId, mode: call.mode, event: 'reject' as const, ts: Date.now() };
  try {
    emitCallSignal(call.chatId, makeCallSignal(head, { reason: REJECT_REASONS.unsupported }));
  } catch {
    // The ring came over the relay a moment ago; if it dropped since, the caller's ring time ends the call.
  }
}

export function IncomingCallToaster() {
  const { toast, dismiss } = useToast();
  const nav = useNav();
  const { navigateChat } = nav;
  useEffect(() => {
    const shown = new Map<string, number>(); // call id -> its ringing toast
    const open = (chatId: string) => {
      chatStore.getState().setCurrentChat(chatId);
      navigateChat('thread');
    };
    const offEvents = callInbox.subscribe((event) => {
      const { call } = event;
      const ringing = shown.get(call.callId);
      if (ringing !== undefined) {
        shown.delete(call.callId);
        dismiss(ringing);
      }
      if (event.kind === 'ringing') shown.set(call.callId, toast(ringingText(call), 'info', { sticky: true, onClick: () => open(call.chatId) }));
      else if (event.kind === 'missed') toast(missedText(call), 'info', { onClick: () => open(call.chatId) });
      else if (event.kind === 'declined') {
        declineUntakeable(call);
        toast(declinedText(call), 'info');
      }
    });
    const offSignals = addCallSignalListener((frame) =>
      callInbox.receive(frame, {
        ownDeviceId: authStore.getState().deviceId,
        onScreenChatId: chatStore.getState().viewedChatId,
        canTake: pagePeerConnection() !== null,
      }),
    );
    return () => {
      offSignals();
      offEvents();
      for (const id of shown.values()) dismiss(id);
      callInbox.clear();
    };
  }, [toast, dismiss, navigateChat]);
  return null;
}

export default IncomingCallToaster;
