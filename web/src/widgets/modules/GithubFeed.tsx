import type { WidgetProps } from '../registry';
import { WidgetPlaceholder } from '../kit/WidgetPlaceholder';

export default function GithubFeed({ id, size }: WidgetProps) {
  return <WidgetPlaceholder component="GithubFeed" id={id} size={size} />;
}
