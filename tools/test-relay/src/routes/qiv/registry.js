// GET /api/qiv/registry: the registry settings (a test switch changes them).
import { sendJson } from '../../http.js';

export const registryRoute = {
  method: 'GET',
  path: '/api/qiv/registry',
  handler: ({ res, state }) => sendJson(res, 200, state.qiv.config),
};
