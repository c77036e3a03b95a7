// A fake injected EIP-1193 wallet that forwards to the fake chain. One self-contained function
// serves both worlds: Playwright runs it in every page before the page's scripts
// (`context.addInitScript(installFakeWallet, options)`), and Vitest calls it on an object of
// its own (`createFakeWallet(options)`).
//
// Options: `rpcUrl` (the chain), `account` (index of the chain's test account, 0),
// `chainId` (a chain id the wallet reports instead of the chain's own), `refuse` (answer
// account, signing and sending requests with 4001), `none` (install nothing: no wallet).
// In a page, `window.__veskFakeWallet.set({...})` changes them and `.requests` lists the
// methods asked for.

export function installFakeWallet(options, target) {
  const host = target ?? window;
  const settings = { account: 0, chainId: null, refuse: false, none: false, ...options };
  const requests = [];
  const control = {
    requests,
    set(next) {
      Object.assign(settings, next);
    },
  };
  host.__veskFakeWallet = control;
  if (settings.none) return control;

  let rpcId = 1;
  async function rpc(method, params) {
    const res = await fetch(settings.rpcUrl, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ jsonrpc: '2.0', id: rpcId++, method, params: params ?? [] }),
    });
    const reply = await res.json();
    if (reply.error) {
      const error = new Error(reply.error.message);
      error.code = reply.error.code;
      if (reply.error.data !== undefined) error.data = reply.error.data;
      throw error;
    }
    return reply.result;
  }
  function rejected() {
    const error = new Error('User rejected the request.');
    error.code = 4001;
    return error;
  }
  async function account() {
    const accounts = await rpc('eth_accounts');
    return accounts[settings.account];
  }
  const GUARDED = new Set(['eth_requestAccounts', 'eth_sendTransaction', 'personal_sign', 'eth_sign', 'eth_signTypedData_v4']);

  const provider = {
    isVeskFake: true,
    async request({ method, params }) {
      requests.push(method);
      if (settings.refuse && GUARDED.has(method)) throw rejected();
      switch (method) {
        case 'eth_requestAccounts':
        case 'eth_accounts':
          return [await account()];
        case 'eth_chainId':
          return settings.chainId === null ? rpc('eth_chainId') : '0x' + Number(settings.chainId).toString(16);
        case 'net_version':
          return settings.chainId === null ? rpc('net_version') : String(settings.chainId);
        case 'eth_sendTransaction': {
          const tx = { ...(params?.[0] ?? {}) };
          tx.from = tx.from ?? (await account());
          return rpc('eth_sendTransaction', [tx]);
        }
        default:
          return rpc(method, params);
      }
    },
    on() {},
    removeListener() {},
  };
  host.ethereum = provider;
  return control;
}

/** The wallet as an object (Vitest): `{ ethereum, control }`, or `ethereum` null for `none`. */
export function createFakeWallet(options) {
  const host = {};
  const control = installFakeWallet(options, host);
  return { ethereum: host.ethereum ?? null, control };
}
