import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function ClipboardFormatter({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="ClipboardFormatter" id={id} size={size} />;
}
