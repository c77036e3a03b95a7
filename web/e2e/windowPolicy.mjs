// The desktop window's Content-Security-Policy, built from the same sources and by the same
// rules as the shell's host configuration (src/shell/host_config.cpp): config/policy.json, whose
// "@group" sources name lists of web/src/services/origins.json, and the hash of every script of
// the build added to script-src. The browser tests serve the build under it, so a page that the
// window would refuse something fails here too.
import { createHash } from 'node:crypto';
import { readFileSync, readdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const REPO = resolve(fileURLToPath(new URL('.', import.meta.url)), '..', '..');
export const POLICY_SOURCE = join(REPO, 'config', 'policy.json');
export const ORIGINS_SOURCE = join(REPO, 'web', 'src', 'services', 'origins.json');

/** A relay's HTTP base: "ws" becomes "http" ("wss" "https"), trailing slashes go. */
export function toHttpBase(url) {
  return url.replace(/^ws/, 'http').replace(/\/+$/, '');
}

function groupOrigins(origins, group) {
  if (group === 'relayHttp') return [toHttpBase(origins.relayDefault)];
  const list = origins[group];
  if (!Array.isArray(list)) throw new Error(`origins.json has no list of origins named ${group}`);
  return list.map((entry) => (typeof entry === 'string' ? entry : entry.origin));
}

/** The directives as [name, sources] pairs, in the order of policy.json. */
export function policyDirectives(policy = JSON.parse(readFileSync(POLICY_SOURCE, 'utf8')), origins = JSON.parse(readFileSync(ORIGINS_SOURCE, 'utf8'))) {
  return policy.directives.map(({ name, sources }) => [
    name,
    sources.flatMap((source) => (source.startsWith('@') ? groupOrigins(origins, source.slice(1)) : [source])),
  ]);
}

/** "'sha256-...'" of every script file under `dir`, as the build's embedding computes them. */
export function scriptHashes(dir) {
  const out = [];
  for (const entry of readdirSync(dir, { withFileTypes: true, recursive: true })) {
    if (!entry.isFile() || !entry.name.endsWith('.js')) continue;
    const digest = createHash('sha256').update(readFileSync(join(entry.parentPath ?? entry.path, entry.name))).digest('base64');
    out.push(`'sha256-${digest}'`);
  }
  return out.sort();
}

/**
 * The header text for a build in `dist`. `extra` maps a directive to further sources that a test
 * declares (its loopback servers, say); a directive it names that the policy lacks is added.
 */
export function windowPolicy(dist, extra = {}) {
  const directives = policyDirectives();
  const hashes = scriptHashes(dist);
  const names = directives.map(([name]) => name);
  for (const name of Object.keys(extra)) if (!names.includes(name)) directives.push([name, []]);
  return directives
    .map(([name, sources]) => {
      const all = [...sources, ...(name === 'script-src' ? hashes : []), ...(extra[name] ?? [])];
      return [name, ...all].join(' ');
    })
    .join('; ');
}
