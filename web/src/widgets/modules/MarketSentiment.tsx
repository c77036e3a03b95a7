import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function MarketSentiment({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="MarketSentiment" id={id} size={size} />;
}
