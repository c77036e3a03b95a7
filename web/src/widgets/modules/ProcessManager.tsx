import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function ProcessManager({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="ProcessManager" id={id} size={size} />;
}
