// The thread screen's call session: made at mount, told of every change of the open chat (its
// signal listener renewed with it), and reset when the screen goes away.
import { useEffect, useState, useSyncExternalStore } from 'react';
import { addCallSignalListener } from '../relay/relayConnection';
import { CallSession, type CallView } from './callSession';

export interface CallController {
  session: CallSession;
  view: CallView;
}

export function useCallSession(chatId: string | null): CallController {
  const [session] = useState(() => new CallSession());
  const view = useSyncExternalStore(session.subscribe, session.getView);
  useEffect(() => {
    session.setChat(chatId);
    return addCallSignalListener((frame) => void session.handleFrame(frame));
  }, [session, chatId]);
  useEffect(() => () => session.dispose(), [session]);
  return { session, view };
}
