// Wallet login: a one-time challenge that the wallet signs (EIP-191), answered by a token.
import { getAddress, isAddress, verifyMessage } from 'ethers';
import { HttpError, readJson, requireText, sendJson } from '../http.js';
import { issueChallenge, issueToken, takeChallenge } from '../state.js';

function walletFrom(body) {
  const wallet = requireText(body, 'walletAddress', { max: 64 });
  if (!isAddress(wallet)) throw new HttpError(400, 'walletAddress is not an EVM address');
  return getAddress(wallet);
}

async function challenge({ req, res, state }) {
  const wallet = walletFrom(await readJson(req));
  sendJson(res, 200, { message: issueChallenge(state, wallet) });
}

async function verify({ req, res, state }) {
  const body = await readJson(req);
  const wallet = walletFrom(body);
  const message = requireText(body, 'message', { max: 2048 });
  const signature = requireText(body, 'signature', { max: 200 });
  if (!takeChallenge(state, wallet, message)) {
    throw new HttpError(401, 'unknown or expired challenge');
  }
  let signer;
  try {
    signer = verifyMessage(message, signature);
  } catch {
    throw new HttpError(401, 'signature does not verify');
  }
  if (signer.toLowerCase() !== wallet.toLowerCase()) {
    throw new HttpError(401, 'signature is not from this wallet');
  }
  sendJson(res, 200, { token: issueToken(state, wallet), expiresInMs: state.tokenTtlMs });
}

export const walletRoutes = [
  { method: 'POST', path: '/api/wallet/challenge', handler: challenge },
  { method: 'POST', path: '/api/wallet/verify', handler: verify },
];
