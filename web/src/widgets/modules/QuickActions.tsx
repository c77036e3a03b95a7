import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function QuickActions({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="QuickActions" id={id} size={size} />;
}
