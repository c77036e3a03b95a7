import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function QuorinReadiness({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="QuorinReadiness" id={id} size={size} />;
}
