// A stand-in for the desktop shell's page API in unit tests: each command answers from a table
// (a value, a function of the arguments, or a rejection), and every call is recorded.
export type FakeAnswer = { value: unknown } | { error: string } | ((args: Record<string, unknown>) => unknown);

export function installFakeShell(table: Record<string, FakeAnswer>) {
  const calls: Array<{ cmd: string; args: Record<string, unknown> }> = [];
  window.__VESK_SHELL__ = {
    inDesktop: true,
    invoke(cmd, args = {}) {
      calls.push({ cmd, args });
      const answer = table[cmd];
      if (answer === undefined) return Promise.reject(`Command ${cmd} not found`);
      if (typeof answer === 'function') return Promise.resolve().then(() => answer(args));
      if ('error' in answer) return Promise.reject(answer.error);
      return Promise.resolve(answer.value);
    },
    listen: () => Promise.resolve(() => {}),
    unlisten: () => Promise.resolve(),
  };
  return {
    table,
    calls,
    callsOf: (cmd: string) => calls.filter((c) => c.cmd === cmd).map((c) => c.args),
  };
}
