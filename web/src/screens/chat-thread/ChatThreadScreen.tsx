import { NotBuilt } from '../../frame/NotBuilt';

export function ChatThreadScreen() {
  return <NotBuilt screen="Chat Thread" icon="chat" />;
}

export default ChatThreadScreen;
