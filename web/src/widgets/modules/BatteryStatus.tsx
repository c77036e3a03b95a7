import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function BatteryStatus({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="BatteryStatus" id={id} size={size} />;
}
