import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function GasTracker({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="GasTracker" id={id} size={size} />;
}
