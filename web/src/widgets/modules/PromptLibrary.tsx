import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function PromptLibrary({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="PromptLibrary" id={id} size={size} />;
}
