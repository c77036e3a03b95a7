import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function PriceTicker({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="PriceTicker" id={id} size={size} />;
}
