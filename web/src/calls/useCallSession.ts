// The thread screen's call session: made at mount, told of every change of the open chat (its
// signal listener renewed with it), and ended when the screen goes away. Leaving the thread
// during a call ends the call for both sides; the user is told, since the panel goes with it.
import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { useToast } from '../frame/toast';
import { addCallSignalListener } from '../relay/callSignals';
import { CallSession, type CallView } from './callSession';

export const LEFT_CALL_TEXT = 'Call ended: you left its chat.';

export interface CallController {
  session: CallSession;
  view: CallView;
}

export function useCallSession(chatId: string | null): CallController {
  const { toast } = useToast();
  const toastRef = useRef(toast);
  toastRef.current = toast;
  const [session] = useState(() => new CallSession((text) => toastRef.current(text, 'info')));
  const view = useSyncExternalStore(session.subscribe, session.getView);
  useEffect(() => {
    if (session.setChat(chatId)) toastRef.current(LEFT_CALL_TEXT, 'info');
    return addCallSignalListener((frame) => void session.handleFrame(frame));
  }, [session, chatId]);
  useEffect(
    () => () => {
      if (session.dispose()) toastRef.current(LEFT_CALL_TEXT, 'info');
    },
    [session],
  );
  return { session, view };
}
