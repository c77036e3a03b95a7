import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function CpuMonitor({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="CpuMonitor" id={id} size={size} />;
}
