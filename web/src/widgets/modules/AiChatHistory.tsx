import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function AiChatHistory({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="AiChatHistory" id={id} size={size} />;
}
