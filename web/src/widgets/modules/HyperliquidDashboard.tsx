import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function HyperliquidDashboard({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="HyperliquidDashboard" id={id} size={size} />;
}
