import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function XFeed({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="XFeed" id={id} size={size} />;
}
