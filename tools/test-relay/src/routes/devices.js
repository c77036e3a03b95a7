// Device registration: every login registers a new device under the token's wallet.
import { HttpError, readJson, requireText, sendJson } from '../http.js';
import { registerDevice, walletOfToken } from '../state.js';

async function register({ req, res, state }) {
  const body = await readJson(req);
  const wallet = walletOfToken(state, requireText(body, 'token', { max: 256 }));
  if (!wallet) throw new HttpError(401, 'invalid or expired token');
  const deviceName = requireText(body, 'deviceName', { max: 128 }).trim();
  if (deviceName === '') throw new HttpError(400, 'deviceName is required');
  const platform = requireText(body, 'platform', { max: 32 });
  const kexPublicKey = requireText(body, 'kexPublicKey', { max: 256, optional: true });
  sendJson(res, 200, { deviceId: registerDevice(state, wallet, { deviceName, platform, kexPublicKey }) });
}

export const deviceRoutes = [{ method: 'POST', path: '/api/devices/register', handler: register }];
