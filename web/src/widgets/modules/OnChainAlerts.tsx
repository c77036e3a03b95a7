import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function OnChainAlerts({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="OnChainAlerts" id={id} size={size} />;
}
