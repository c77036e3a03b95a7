// The requests of the account widgets, with their failures worded for the user: a 401 is the
// token's fault.
import { fetchServiceJson } from '../kit';
import { TOKEN_EXPIRED } from './accounts';

/** The code-hosting token, shared by the activity and the runs widgets. */
export const GITHUB_TOKEN_KEY = 'vesk-widget-github-token';

/** A service failure as the widget words it: a 401 is the token's fault. */
export async function googleJson(name: string, path: string, token: string): Promise<unknown> {
  try {
    return await fetchServiceJson(name, path, { init: { headers: { Authorization: `Bearer ${token}` } } });
  } catch (e) {
    if (e instanceof Error && e.message === 'HTTP 401') throw new Error(TOKEN_EXPIRED);
    throw e;
  }
}

export const tokenErrorText = (error: string | null, expired: string) => (error === TOKEN_EXPIRED ? expired : error);

/** A code-hosting request with the token; its failures worded by status (`notFound` for 404). */
export async function codeHostingJson(path: string, token: string, notFound: string): Promise<unknown> {
  try {
    return await fetchServiceJson('codeHosting', path, {
      init: { headers: { Authorization: `token ${token}`, Accept: 'application/vnd.github+json' } },
    });
  } catch (e) {
    if (e instanceof Error && e.message === 'HTTP 401') throw new Error(TOKEN_EXPIRED);
    if (e instanceof Error && e.message === 'HTTP 404') throw new Error(notFound);
    throw e;
  }
}
