import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function CallReadiness({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="CallReadiness" id={id} size={size} />;
}
