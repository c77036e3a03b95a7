import { NotBuilt } from '../../frame/NotBuilt';

export function ChatListScreen() {
  return <NotBuilt screen="Chat List" icon="chat" />;
}

export default ChatListScreen;
