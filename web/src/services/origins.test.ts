import { describe, expect, it } from 'vitest';
import table from './origins.json';
import policyFile from '../../../config/policy.json';
import { DEFAULT_RELAY_URL, LLM_BASE_URL, serviceOrigin, siteOrigin } from './origins';

describe('outside origins table', () => {
  it('holds a secure relay default, loopback LLM origins and bare https origins', () => {
    expect(DEFAULT_RELAY_URL).toMatch(/^wss:\/\/[^/]+$/);
    expect(LLM_BASE_URL).toBe('http://localhost:11434');
    expect(table.llm).toContain('http://127.0.0.1:11434');
    const names = new Set<string>();
    for (const { name, origin } of [...table.https, ...table.images]) {
      expect(origin, name).toMatch(/^https:\/\/(\*\.)?[a-z0-9.-]+$/);
      names.add(name);
    }
    expect(names.size).toBe(table.https.length + table.images.length);
  });

  it('looks services up by name and refuses unknown ones', () => {
    expect(serviceOrigin('weather')).toBe('https://api.open-meteo.com');
    expect(() => serviceOrigin('nope')).toThrow('Unknown outside service: nope');
  });

  it('names the linked sites apart, in a group the page policy does not read', () => {
    const names = table.linkedSites.map((s) => s.name);
    expect(new Set(names).size).toBe(names.length);
    for (const { name, origin } of table.linkedSites) expect(origin, name).toMatch(/^https:\/\/[a-z0-9.-]+$/);
    expect(siteOrigin('codeSite')).toBe('https://github.com');
    expect(() => siteOrigin('nope')).toThrow('Unknown linked site: nope');
    const policy = JSON.stringify(policyFile.directives);
    expect(policy).toContain('@https');
    expect(policy).not.toContain('@linkedSites');
  });
});
