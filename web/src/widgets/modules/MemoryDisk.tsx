import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function MemoryDisk({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="MemoryDisk" id={id} size={size} />;
}
