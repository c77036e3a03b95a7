// Runs first in the desktop window's page, for the window's tests and benchmarks: only this
// machine may be reached, as in the browser tests. A request elsewhere (the default relay of a
// fresh sign-up) is refused in the page and noted in `offMachine`, and its socket goes to a
// closed loopback port so that it fails as an unreachable relay does.
const offMachine = [];
const onMachine = (url) => {
  try {
    const u = new URL(String(url), location.href);
    return ['vesk:', 'data:', 'blob:'].includes(u.protocol) || u.hostname === '127.0.0.1' || u.hostname === 'localhost';
  } catch {
    return false;
  }
};
const pageFetch = window.fetch.bind(window);
window.fetch = (input, init) => {
  const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
  if (onMachine(url)) return pageFetch(input, init);
  offMachine.push(url);
  return Promise.reject(new TypeError('Load failed'));
};
const PageSocket = window.WebSocket;
window.WebSocket = class extends PageSocket {
  constructor(url, protocols) {
    if (!onMachine(url)) offMachine.push(String(url));
    super(onMachine(url) ? url : 'ws://127.0.0.1:9/', protocols);
  }
};
