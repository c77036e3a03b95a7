import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function DexVolume({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="DexVolume" id={id} size={size} />;
}
