// Recently changed files of a cloud drive, read with a pasted OAuth access token.
import { ConnectedView, Icon, NUMERIC, openLink, SetupButtons, SetupField, SetupView, usePastedSetting, usePoll, type WidgetProps } from '../kit';
import { fileAge, fileLook, fileSize, readFiles } from '../logic/accounts';
import { DRIVE_SITE, OAUTH_PLAYGROUND } from '../logic/sites';
import { googleJson, tokenErrorText } from '../logic/accountRequests';

export const DRIVE_REFRESH_MS = 300_000;
export const DRIVE_TOKEN_KEY = 'vesk-widget-google-drive-token';
const SHOWN = { small: 5, medium: 10, large: 16 } as const;
const QUERY = `/drive/v3/files?pageSize=20&orderBy=${encodeURIComponent('modifiedTime desc')}&fields=${encodeURIComponent('files(id,name,mimeType,modifiedTime,size,webViewLink)')}`;

export default function GoogleDrive({ size }: WidgetProps) {
  const pasted = usePastedSetting(DRIVE_TOKEN_KEY);
  const { value: token, setup, setSetup, draft, setDraft, connect } = pasted;
  const data = usePoll(async () => readFiles(await googleJson('drive', QUERY, token)), DRIVE_REFRESH_MS, { enabled: token !== '', key: token });

  if (!token || setup) {
    return (
      <SetupView
        title="Connect Drive"
        steps={[`1. Visit ${OAUTH_PLAYGROUND}`, '2. Drive API v3 → drive.readonly', '3. Authorize → Exchange → copy access token', 'Tokens expire after 1 hour — re-paste to refresh.']}
      >
        <SetupField value={draft} onChange={setDraft} placeholder="Paste OAuth access token" secret onEnter={connect} />
        <SetupButtons onConnect={connect} onCancel={token ? () => setSetup(false) : undefined} />
      </SetupView>
    );
  }
  const files = data.data ?? [];
  const now = Date.now();
  return (
    <ConnectedView
      title="Drive"
      badge={`${files.length} recent`}
      error={data.busy ? null : tokenErrorText(data.error, 'Token expired — reconnect')}
      loading={data.busy}
      empty={files.length === 0}
      emptyText="no files"
      shimmerRows={5}
      onRefresh={data.refresh}
      onDisconnect={() => {
        pasted.disconnect();
        data.reset();
      }}
      onSettings={() => setSetup(true)}
    >
      <ul style={{ margin: 0, padding: 0, listStyle: 'none', display: 'flex', flexDirection: 'column', gap: 3 }}>
        {files.slice(0, SHOWN[size as keyof typeof SHOWN] ?? 10).map((f) => {
          const look = fileLook(f.mimeType);
          const sizeText = fileSize(f.size);
          return (
            <li key={f.id} data-testid="drive-file">
              <button
                type="button"
                onClick={() => void openLink(f.webViewLink || `${DRIVE_SITE}/file/d/${encodeURIComponent(f.id)}/view`)}
                style={{ display: 'flex', gap: 8, alignItems: 'center', width: '100%', padding: 0, border: 0, background: 'none', color: 'var(--vk-fg-1)', textAlign: 'left', cursor: 'pointer' }}
              >
                <span aria-hidden="true" style={{ display: 'flex', flexShrink: 0, color: look.colour }}>
                  <Icon name={look.icon} size={16} />
                </span>
                <span style={{ minWidth: 0, display: 'flex', flexDirection: 'column' }}>
                  <span style={{ fontSize: 11, overflow: 'hidden', whiteSpace: 'nowrap', textOverflow: 'ellipsis' }}>{f.name}</span>
                  <span style={{ ...NUMERIC, fontSize: 10, color: 'var(--vk-fg-3)' }}>
                    {fileAge(f.modifiedTime, now)}
                    {sizeText && ` · ${sizeText}`}
                  </span>
                </span>
              </button>
            </li>
          );
        })}
      </ul>
    </ConnectedView>
  );
}
