import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function RssReader({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="RssReader" id={id} size={size} />;
}
