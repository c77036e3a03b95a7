import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function Portfolio({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="Portfolio" id={id} size={size} />;
}
