import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function VpnStatus({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="VpnStatus" id={id} size={size} />;
}
