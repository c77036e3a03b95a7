import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function ModelStatus({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="ModelStatus" id={id} size={size} />;
}
