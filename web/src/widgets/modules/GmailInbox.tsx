// The latest messages of a mail inbox, read with a pasted OAuth access token.
import { ConnectedView, firstOf, NUMERIC, openLink, SetupButtons, SetupField, SetupView, usePastedSetting, usePoll, type WidgetProps } from '../kit';
import { avatarColour, readMessage, type MailItem } from '../logic/accounts';
import { googleJson, tokenErrorText } from '../logic/accountRequests';
import { MAIL_SITE, OAUTH_PLAYGROUND } from '../logic/sites';

export const GMAIL_REFRESH_MS = 300_000;
export const GMAIL_TOKEN_KEY = 'vesk-widget-gmail-inbox-token';
const SHOWN = { small: 3, medium: 5, large: 8 } as const;

export const INBOX_SIZE = 10;

export async function loadInbox(token: string, now: number): Promise<MailItem[]> {
  const list = await googleJson('mail', `/gmail/v1/users/me/messages?maxResults=${INBOX_SIZE}&q=in:inbox`, token);
  // Ten were asked for; a longer list must not become that many requests.
  const ids = firstOf((list as { messages?: unknown } | null)?.messages, INBOX_SIZE);
  const wanted = ids.map((m) => (m as { id?: unknown }).id).filter((id): id is string => typeof id === 'string');
  const metadata = await Promise.all(
    wanted.map((id) =>
      googleJson(
        'mail',
        `/gmail/v1/users/me/messages/${encodeURIComponent(id)}?format=metadata&metadataHeaders=From&metadataHeaders=Subject&metadataHeaders=Date`,
        token,
      ).then(
        (m) => readMessage(m, now),
        () => null,
      ),
    ),
  );
  return metadata.filter((m): m is MailItem => m !== null);
}

export default function GmailInbox({ size }: WidgetProps) {
  const pasted = usePastedSetting(GMAIL_TOKEN_KEY);
  const { value: token, setup, setSetup, draft, setDraft, connect } = pasted;
  const data = usePoll(() => loadInbox(token, Date.now()), GMAIL_REFRESH_MS, { enabled: token !== '', key: token });

  if (!token || setup) {
    return (
      <SetupView
        title="Connect Gmail"
        steps={[`1. Visit ${OAUTH_PLAYGROUND}`, '2. Gmail API v1 → gmail.readonly', '3. Authorize → Exchange → copy access token', 'Tokens expire after 1 hour — re-paste to refresh.']}
      >
        <SetupField value={draft} onChange={setDraft} placeholder="Paste OAuth access token" secret onEnter={connect} />
        <SetupButtons onConnect={connect} onCancel={token ? () => setSetup(false) : undefined} />
      </SetupView>
    );
  }
  const items = data.data ?? [];
  const unread = items.filter((m) => m.unread).length;
  return (
    <ConnectedView
      title="Gmail"
      badge={unread > 0 ? unread : undefined}
      error={data.busy ? null : tokenErrorText(data.error, 'Token expired — reconnect')}
      loading={data.busy}
      empty={items.length === 0}
      emptyText="inbox zero"
      shimmerRows={4}
      onRefresh={data.refresh}
      onDisconnect={() => {
        pasted.disconnect();
        data.reset();
      }}
      onSettings={() => setSetup(true)}
    >
      <ul style={{ margin: 0, padding: 0, listStyle: 'none', display: 'flex', flexDirection: 'column', gap: 4 }}>
        {items.slice(0, SHOWN[size as keyof typeof SHOWN] ?? 5).map((m) => (
          <li key={m.id} data-testid="mail-item">
            <button
              type="button"
              onClick={() => void openLink(`${MAIL_SITE}/mail/u/0/#inbox/${encodeURIComponent(m.threadId)}`)}
              style={{ display: 'flex', gap: 8, width: '100%', padding: 4, borderRadius: 6, border: `1px solid ${m.unread ? 'var(--vk-accent-soft)' : 'transparent'}`, background: 'none', color: 'var(--vk-fg-1)', textAlign: 'left', cursor: 'pointer' }}
            >
              <span aria-hidden="true" style={{ width: 24, height: 24, borderRadius: '50%', flexShrink: 0, display: 'flex', alignItems: 'center', justifyContent: 'center', fontSize: 10, fontWeight: 700, color: 'var(--vk-bg-0)', background: avatarColour(m.senderInitials) }}>
                {m.senderInitials}
              </span>
              <span style={{ minWidth: 0, flex: 1, display: 'flex', flexDirection: 'column' }}>
                <span style={{ display: 'flex', fontSize: 11, fontWeight: m.unread ? 700 : 500 }}>
                  <span style={{ flex: 1, overflow: 'hidden', whiteSpace: 'nowrap', textOverflow: 'ellipsis' }}>{m.sender}</span>
                  <span style={{ ...NUMERIC, fontSize: 10, color: 'var(--vk-fg-3)' }}>{m.time}</span>
                </span>
                <span style={{ fontSize: 11, fontWeight: m.unread ? 700 : 400, overflow: 'hidden', whiteSpace: 'nowrap', textOverflow: 'ellipsis' }}>{m.subject}</span>
                {size !== 'small' && m.snippet && (
                  <span style={{ fontSize: 10, color: 'var(--vk-fg-3)', overflow: 'hidden', whiteSpace: 'nowrap', textOverflow: 'ellipsis' }}>{m.snippet}</span>
                )}
              </span>
            </button>
          </li>
        ))}
      </ul>
    </ConnectedView>
  );
}
