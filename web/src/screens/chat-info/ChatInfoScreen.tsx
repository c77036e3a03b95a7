import { NotBuilt } from '../../frame/NotBuilt';

export function ChatInfoScreen() {
  return <NotBuilt screen="Chat Info" icon="chat" />;
}

export default ChatInfoScreen;
