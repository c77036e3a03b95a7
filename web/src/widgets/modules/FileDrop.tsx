import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function FileDrop({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="FileDrop" id={id} size={size} />;
}
