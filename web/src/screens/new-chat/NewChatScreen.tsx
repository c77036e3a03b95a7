import { NotBuilt } from '../../frame/NotBuilt';

export interface NewChatScreenProps {
  prefillInput?: string | null;
}

export function NewChatScreen(_props: NewChatScreenProps) {
  return <NotBuilt screen="New Chat" icon="compose" />;
}

export default NewChatScreen;
