// Test switches of the name registry: the announced settings and the resolve source.
import { HttpError, readJson, sendJson } from '../../http.js';
import { paymentIntentControlRoute } from './paymentIntent.js';

const CONFIG_KEYS = ['mode', 'chainId', 'address', 'rpcConfigured', 'onchainEnabled', 'abi'];

async function setConfig({ req, res, state }) {
  const body = await readJson(req);
  for (const key of Object.keys(body)) {
    if (!CONFIG_KEYS.includes(key)) throw new HttpError(400, `unknown registry setting ${key}`);
  }
  Object.assign(state.qiv.config, body);
  sendJson(res, 200, state.qiv.config);
}

async function setSource({ req, res, state }) {
  const { source } = await readJson(req);
  if (source !== 'relay' && source !== 'onchain') throw new HttpError(400, 'source is "relay" or "onchain"');
  state.qiv.source = source;
  sendJson(res, 200, { source });
}

export const qivControlRoutes = [
  { method: 'POST', path: '/__control/qiv-config', handler: setConfig },
  { method: 'POST', path: '/__control/qiv-source', handler: setSource },
  paymentIntentControlRoute,
];
