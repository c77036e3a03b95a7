import { useChatStore, type MessageRecord } from '../../stores';
import { BidiText } from '../../components/BidiText';

/** Above the composer while the reply target is a message of the open chat. */
export function ReplyBanner({ target }: { target: MessageRecord }) {
  return (
    <div className="vesk-reply-banner">
      <div className="vesk-reply-banner__body">
        <div className="vesk-reply-banner__title">Replying to <BidiText text={target.senderId} /></div>
        <div className="vesk-reply-banner__text"><BidiText text={target.plaintext.slice(0, 80)} /></div>
      </div>
      <button type="button" className="vesk-chip-btn" onClick={() => useChatStore.getState().setReplyTo(null)}>
        Cancel
      </button>
    </div>
  );
}
