import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function WhaleAlerts({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="WhaleAlerts" id={id} size={size} />;
}
