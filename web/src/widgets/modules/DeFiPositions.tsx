import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function DeFiPositions({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="DeFiPositions" id={id} size={size} />;
}
