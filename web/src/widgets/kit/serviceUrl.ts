import { serviceOrigin } from '../../services/origins';

/** `serviceUrl('publicIp', '/?format=json')` → "https://api.ipify.org/?format=json". */
export function serviceUrl(name: string, path: string): string {
  const origin = serviceOrigin(name);
  if (origin.includes('*')) throw new Error(`Service ${name} has no single origin`);
  const rest = path === '' || path.startsWith('/') ? path : `/${path}`;
  return origin + rest;
}
