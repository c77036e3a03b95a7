import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function TokenUsage({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="TokenUsage" id={id} size={size} />;
}
