import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function ClipboardHistory({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="ClipboardHistory" id={id} size={size} />;
}
