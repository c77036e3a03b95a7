// The activity stream a code-hosting user receives, read with a pasted personal access token.
import { useState } from 'react';
import { ConnectedView, Icon, imageUrlFor, NUMERIC, openLink, readSetting, SetupButtons, SetupField, SetupView, usePoll, writeSetting, type WidgetProps } from '../kit';
import { TOKEN_EXPIRED, readEvent, type ActivityItem } from '../logic/accounts';
import { GITHUB_TOKEN_KEY, codeHostingJson } from '../logic/accountRequests';
import { CODE_SITE, CODE_TOKEN_PAGE } from '../logic/sites';

export const GITHUB_REFRESH_MS = 60_000;
export const GITHUB_USER_KEY = 'vesk-widget-github-username';
const SHOWN = { small: 3, medium: 6, large: 12 } as const;

export async function loadActivity(user: string, token: string, now: number): Promise<ActivityItem[]> {
  const events = await codeHostingJson(`/users/${encodeURIComponent(user)}/received_events?per_page=20`, token, 'User not found');
  if (!Array.isArray(events)) return [];
  return events.map((e) => readEvent(e, CODE_SITE, now)).filter((a): a is ActivityItem => a !== null);
}

export default function GithubFeed({ size }: WidgetProps) {
  const [token, setToken] = useState(() => readSetting(GITHUB_TOKEN_KEY));
  const [user, setUser] = useState(() => readSetting(GITHUB_USER_KEY));
  const [setup, setSetup] = useState(false);
  const [userDraft, setUserDraft] = useState(user);
  const [tokenDraft, setTokenDraft] = useState('');
  const configured = token !== '' && user !== '';
  const data = usePoll(() => loadActivity(user, token, Date.now()), GITHUB_REFRESH_MS, { enabled: configured, key: `${user}\n${token}` });

  const connect = () => {
    const u = userDraft.trim();
    const t = tokenDraft.trim();
    if (!u || !t) return;
    writeSetting(GITHUB_USER_KEY, u);
    writeSetting(GITHUB_TOKEN_KEY, t);
    setUser(u);
    setToken(t);
    setTokenDraft('');
    setSetup(false);
  };

  if (!configured || setup) {
    return (
      <SetupView title="Connect GitHub" steps={[`1. Visit ${CODE_TOKEN_PAGE}`, '2. New token (classic) with repo scope', '3. Paste token + your GitHub username']}>
        {/* An emptied user-name field shows the stored name again. */}
        <SetupField value={userDraft} onChange={(v) => setUserDraft(v === '' ? user : v)} placeholder="GitHub username" />
        <SetupField value={tokenDraft} onChange={setTokenDraft} placeholder="Paste GitHub PAT" secret onEnter={connect} />
        <SetupButtons onConnect={connect} onCancel={configured ? () => setSetup(false) : undefined} />
      </SetupView>
    );
  }
  const items = data.data ?? [];
  return (
    <ConnectedView
      title="GitHub Feed"
      badge={`@${user}`}
      error={data.busy ? null : data.error === TOKEN_EXPIRED ? 'Token invalid — reconnect' : data.error}
      loading={data.busy}
      empty={items.length === 0}
      emptyText="no signal"
      shimmerRows={4}
      onRefresh={data.refresh}
      onDisconnect={() => {
        writeSetting(GITHUB_TOKEN_KEY, null);
        writeSetting(GITHUB_USER_KEY, null);
        setToken('');
        setUser('');
        setUserDraft('');
        data.reset();
      }}
      onSettings={() => setSetup(true)}
    >
      <ul style={{ margin: 0, padding: 0, listStyle: 'none', display: 'flex', flexDirection: 'column', gap: 4 }}>
        {items.slice(0, SHOWN[size as keyof typeof SHOWN] ?? 6).map((a, i) => (
          <li key={`${a.id}-${i}`} data-testid="activity-item">
            <button
              type="button"
              onClick={() => void openLink(a.url)}
              style={{ display: 'flex', gap: 8, width: '100%', padding: 0, border: 0, background: 'none', color: 'var(--vk-fg-1)', textAlign: 'left', cursor: 'pointer' }}
            >
              {imageUrlFor(a.avatar) ? (
                <img
                  src={imageUrlFor(a.avatar)!}
                  alt=""
                  width={22}
                  height={22}
                  style={{ borderRadius: '50%', flexShrink: 0, background: 'var(--vk-line-2)' }}
                  // An avatar that cannot load leaves the plain disc, not a broken-image mark.
                  onError={(e) => {
                    e.currentTarget.style.visibility = 'hidden';
                  }}
                />
              ) : (
                <span aria-hidden="true" style={{ width: 22, height: 22, borderRadius: '50%', background: 'var(--vk-line-2)', flexShrink: 0 }} />
              )}
              <span style={{ minWidth: 0, display: 'flex', flexDirection: 'column' }}>
                <span style={{ fontSize: 11 }}>
                  <strong>{a.actor}</strong> {a.action}
                </span>
                <span style={{ ...NUMERIC, fontSize: 10, color: 'var(--vk-fg-3)' }}>
                  <span aria-hidden="true" style={{ display: 'inline-flex', verticalAlign: '-1px', color: a.color }}><Icon name={a.icon} size={12} /></span> {a.repo} · {a.time}
                </span>
              </span>
            </button>
          </li>
        ))}
      </ul>
    </ConnectedView>
  );
}
