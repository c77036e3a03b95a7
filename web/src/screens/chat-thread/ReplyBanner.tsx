import { useChatStore, type MessageRecord } from '../../stores';
import { BidiText } from '../../components/BidiText';
import { senderLabel } from './threadModel';

/** Above the composer while the reply target is a message of the open chat. */
export function ReplyBanner({ target, ownSenderId }: { target: MessageRecord; ownSenderId: string }) {
  const own = target.senderId === ownSenderId;
  return (
    <div className="vesk-reply-banner">
      <div className="vesk-reply-banner__body">
        <div className="vesk-reply-banner__title">
          {own ? 'Replying to your message' : <>Replying to <BidiText text={senderLabel(target.senderId, ownSenderId)} /></>}
        </div>
        <div className="vesk-reply-banner__text"><BidiText text={target.plaintext.slice(0, 80)} /></div>
      </div>
      <button type="button" className="vesk-chip-btn" onClick={() => useChatStore.getState().setReplyTo(null)}>
        Cancel
      </button>
    </div>
  );
}
