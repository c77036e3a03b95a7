import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function GmailInbox({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="GmailInbox" id={id} size={size} />;
}
