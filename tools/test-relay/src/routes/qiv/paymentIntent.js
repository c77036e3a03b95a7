// POST /api/qiv/payment-intent {recipient, amount, chainId}: an intent to pay a wallet address
// or a name this relay knows. A test switch can alter one field of the next intent.
import { HttpError, readJson, requireText, sendJson } from '../../http.js';
import { NOT_FOUND } from '../../qiv/state.js';
import { buildIntent } from '../../qiv/payments.js';
import { addressFrom, nameFrom, ruled } from './common.js';

const WALLET_RE = /^0x[0-9a-fA-F]{40}$/;

function target(state, recipient) {
  if (WALLET_RE.test(recipient.trim())) return { toWalletAddress: addressFrom(recipient), resolvedName: null };
  const name = nameFrom(recipient);
  const record = state.qiv.names.get(name);
  if (!record) throw new HttpError(404, `${NOT_FOUND}: ${name}`);
  return { toWalletAddress: record.walletAddress, resolvedName: name };
}

async function paymentIntent({ req, res, state }) {
  const body = await readJson(req);
  const recipient = requireText(body, 'recipient', { max: 128 });
  const amount = requireText(body, 'amount', { max: 64 });
  const { chainId } = body;
  if (!Number.isSafeInteger(chainId) || chainId < 1) throw new HttpError(400, 'chainId must be a whole number from 1');
  const intent = ruled(() => buildIntent({ recipient, amount, chainId, ...target(state, recipient), now: state.now() }));
  const change = state.qiv.nextIntentChange;
  if (change) {
    state.qiv.nextIntentChange = null;
    if (change.remove) delete intent[change.field];
    else intent[change.field] = change.value;
  }
  sendJson(res, 200, { intent });
}

// {field, value} sets one field of the next intent; {field, remove: true} leaves it out.
async function alterNextIntent({ req, res, state }) {
  const body = await readJson(req);
  const field = requireText(body, 'field', { max: 64 });
  state.qiv.nextIntentChange = { field, value: body.value, remove: body.remove === true };
  sendJson(res, 200, { ok: true });
}

export const paymentIntentRoute = { method: 'POST', path: '/api/qiv/payment-intent', handler: paymentIntent };
export const paymentIntentControlRoute = { method: 'POST', path: '/__control/payment-intent-next', handler: alterNextIntent };
