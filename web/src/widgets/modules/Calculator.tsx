import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function Calculator({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="Calculator" id={id} size={size} />;
}
