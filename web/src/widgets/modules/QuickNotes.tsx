import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function QuickNotes({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="QuickNotes" id={id} size={size} />;
}
