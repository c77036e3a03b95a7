import type { MouseEvent } from 'react';
import { isDesktopRuntime } from '../../bridge';
import { Icon } from '../../components/Icon';
import { openLink } from '../../widgets/kit/openLink';
import { linkHost } from './messageText';

/**
 * One web address of a message. The desktop window refuses new windows, so there the link goes
 * to the system's browser through the back end; a browser opens it without an opener.
 */
export function LinkCard({ url }: { url: string }) {
  const onClick = (e: MouseEvent) => {
    if (!isDesktopRuntime()) return;
    e.preventDefault();
    void openLink(url);
  };
  return (
    <a className="vesk-link-card" href={url} target="_blank" rel="noopener noreferrer" onClick={onClick} title={url}>
      <Icon name="link" size={12} />
      <span>{linkHost(url)}</span>
    </a>
  );
}
