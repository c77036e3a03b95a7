// Starts this relay as a child process on 127.0.0.1 (a free port) with its control routes, for
// the tests of other folders: the front end's unit tests and its browser tests share it.
import { spawn } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

// From the text of the module's URL: a page-like test environment brings a URL class of its own.
const SERVER = join(dirname(fileURLToPath(import.meta.url)), 'server.js');

export async function launchTestRelay(extraArgs = []) {
  const child = spawn(process.execPath, [SERVER, '--port', '0', '--control', ...extraArgs], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (d) => (stderr += d));
  const port = await new Promise((resolve, reject) => {
    child.stdout.once('data', (d) => resolve(JSON.parse(String(d)).port));
    child.once('exit', (code) => reject(new Error(`test relay exited (${code}): ${stderr} (run "npm ci" in tools/test-relay)`)));
  });
  const httpUrl = `http://127.0.0.1:${port}`;
  return {
    httpUrl,
    wsUrl: `ws://127.0.0.1:${port}`,
    async control(path, body) {
      const res = await fetch(`${httpUrl}/__control/${path}`, {
        method: body === undefined ? 'GET' : 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      return res.json();
    },
    stop: () =>
      new Promise((resolve) => {
        if (child.exitCode !== null) return resolve();
        child.once('exit', () => resolve());
        child.kill('SIGTERM');
      }),
  };
}
