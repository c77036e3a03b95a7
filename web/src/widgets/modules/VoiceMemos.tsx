import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function VoiceMemos({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="VoiceMemos" id={id} size={size} />;
}
