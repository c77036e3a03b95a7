import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function NetworkSpeed({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="NetworkSpeed" id={id} size={size} />;
}
