// The latest workflow runs of chosen code-hosting repositories; the token is shared with the
// activity feed.
import { useState } from 'react';
import { ConnectedView, errorText, linkButton, NUMERIC, openLink, readItems, readSetting, SetAsideNote, SetupButtons, SetupField, SetupView, usePoll, useStoredJson, writeSetting, type WidgetProps } from '../kit';
import { isRepoName, readRuns, runState, runTime, type WorkflowRun } from '../logic/accounts';
import { GITHUB_TOKEN_KEY, codeHostingJson } from '../logic/accountRequests';

export const CI_REFRESH_MS = 120_000;
export const CI_REPOS_KEY = 'vesk-widget-ci-status-repos';
const SHOWN = { small: 3, medium: 6, large: 12 } as const;

const readRepoList = readItems((r: unknown): r is string => typeof r === 'string');

/** Every repository at once; the runs of those that answered, newest first, and the first failure. */
export async function loadRuns(repos: readonly string[], token: string): Promise<{ runs: WorkflowRun[]; failure: string | null }> {
  const answers = await Promise.all(
    repos.map(async (repo) => {
      const [owner, name] = repo.split('/');
      try {
        const reply = await codeHostingJson(`/repos/${encodeURIComponent(owner)}/${encodeURIComponent(name)}/actions/runs?per_page=5`, token, 'not found');
        return { repo, runs: readRuns(reply, repo), error: null as string | null };
      } catch (e) {
        return { repo, runs: [] as WorkflowRun[], error: errorText(e) || 'Failed' };
      }
    }),
  );
  const runs = answers.flatMap((a) => a.runs).sort((a, b) => (Date.parse(b.createdAt) || 0) - (Date.parse(a.createdAt) || 0));
  const failed = answers.find((a) => a.error !== null);
  return { runs, failure: failed ? `${failed.repo}: ${failed.error}` : null };
}

export default function CiStatus({ size }: WidgetProps) {
  const [token, setToken] = useState(() => readSetting(GITHUB_TOKEN_KEY));
  const [repos, saveRepos, , setAside] = useStoredJson<string[]>(CI_REPOS_KEY, () => [], readRepoList);
  const [tokenDraft, setTokenDraft] = useState('');
  const [repoDraft, setRepoDraft] = useState('');
  const valid = repos.filter(isRepoName);
  const configured = token !== '' && valid.length > 0;
  // Setting up goes on until "Done", also once the token and a first repository are in.
  const [setup, setSetup] = useState(!configured);
  const data = usePoll(() => loadRuns(valid, token), CI_REFRESH_MS, { enabled: configured, key: `${token}\n${valid.join(',')}` });

  const addRepo = () => {
    const r = repoDraft.trim();
    // A tracked repository needs exactly one "/" between two names; anything else is ignored.
    if (!r || !isRepoName(r) || repos.includes(r)) return;
    saveRepos([...repos, r]);
    setRepoDraft('');
  };
  const saveToken = () => {
    const t = tokenDraft.trim();
    if (!t) return;
    writeSetting(GITHUB_TOKEN_KEY, t);
    setToken(t);
    setTokenDraft('');
  };

  if (!configured || setup) {
    return (
      <SetupView title="CI Status Setup" steps={['Uses GitHub PAT + list of repos to monitor (owner/repo). Token is shared with GitHub Feed widget.']}>
        {!token ? (
          <>
            <SetupField value={tokenDraft} onChange={setTokenDraft} placeholder="Paste GitHub PAT (repo scope)" secret onEnter={saveToken} />
            <SetupButtons onConnect={saveToken} connectLabel="Save Token" />
          </>
        ) : (
          <>
            <span style={{ fontSize: 10, color: 'var(--vk-fg-3)' }}>Token saved. Add repos to monitor:</span>
            <div style={{ display: 'flex', gap: 6 }}>
              <SetupField value={repoDraft} onChange={setRepoDraft} placeholder="owner/repo" onEnter={addRepo} />
              <SetupButtons onConnect={addRepo} connectLabel="Add" />
            </div>
            <div style={{ display: 'flex', flexWrap: 'wrap', gap: 4 }}>
              {repos.map((r) => (
                <span key={r} style={{ ...NUMERIC, display: 'inline-flex', gap: 4, padding: '1px 6px', borderRadius: 999, border: '1px solid var(--vk-line-2)', fontSize: 10 }}>
                  {r}
                  <button type="button" aria-label={`Remove ${r}`} onClick={() => saveRepos(repos.filter((x) => x !== r))} style={linkButton}>
                    ×
                  </button>
                </span>
              ))}
            </div>
            <SetAsideNote count={setAside} />
            {valid.length > 0 && <SetupButtons onConnect={() => setSetup(false)} connectLabel="Done" />}
          </>
        )}
      </SetupView>
    );
  }
  const runs = data.data?.runs ?? [];
  const now = Date.now();
  return (
    <ConnectedView
      title="CI Status"
      badge={`${valid.length} ${valid.length === 1 ? 'repo' : 'repos'}`}
      error={data.busy ? null : data.error ?? data.data?.failure ?? null}
      headerDot={false}
      loading={data.busy}
      syncingText="syncing"
      empty={runs.length === 0}
      emptyText="no workflow runs"
      shimmerRows={0}
      onRefresh={data.refresh}
      onDisconnect={() => {
        // The repository list stays; only the shared token goes.
        writeSetting(GITHUB_TOKEN_KEY, null);
        setToken('');
        setSetup(true);
        data.reset();
      }}
      onSettings={() => setSetup(true)}
    >
      <SetAsideNote count={setAside} />
      <ul style={{ margin: 0, padding: 0, listStyle: 'none', display: 'flex', flexDirection: 'column', gap: 4 }}>
        {runs.slice(0, SHOWN[size as keyof typeof SHOWN] ?? 6).map((r) => {
          const st = runState(r);
          return (
            <li key={`${r.repo}-${r.id}`} data-testid="ci-run">
              <button
                type="button"
                onClick={() => void openLink(r.url)}
                style={{ display: 'flex', gap: 8, alignItems: 'center', width: '100%', padding: 0, border: 0, background: 'none', color: 'var(--vk-fg-1)', textAlign: 'left', cursor: 'pointer' }}
              >
                <span
                  aria-hidden="true"
                  style={{ width: 6, height: 6, borderRadius: '50%', flexShrink: 0, background: st.colour, animation: st.pulsing ? 'vesk-skeleton-pulse 1.5s ease-in-out infinite' : undefined }}
                />
                <span style={{ minWidth: 0, flex: 1, display: 'flex', flexDirection: 'column' }}>
                  <span style={{ fontSize: 11, overflow: 'hidden', whiteSpace: 'nowrap', textOverflow: 'ellipsis' }}>{r.title}</span>
                  <span style={{ ...NUMERIC, fontSize: 10, color: 'var(--vk-fg-3)' }}>
                    {r.repo} · {r.branch} · {r.name}
                  </span>
                </span>
                <span style={{ fontSize: 10, fontWeight: 600, color: st.colour }}>{st.label}</span>
                <span style={{ ...NUMERIC, fontSize: 10, color: 'var(--vk-fg-3)', width: 56, textAlign: 'right' }}>{runTime(r, now)}</span>
              </button>
            </li>
          );
        })}
      </ul>
    </ConnectedView>
  );
}
