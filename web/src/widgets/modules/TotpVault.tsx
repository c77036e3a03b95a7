import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function TotpVault({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="TotpVault" id={id} size={size} />;
}
