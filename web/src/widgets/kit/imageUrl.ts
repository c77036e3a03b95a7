import table from '../../services/origins.json';

/**
 * The URL of an image service named in the `images` group of services/origins.json. The
 * group admits a whole domain (img-src); requests go to its "www." host.
 */
export function imageUrl(name: string, path: string): string {
  const row = table.images.find((s) => s.name === name);
  if (!row) throw new Error(`Unknown image service: ${name}`);
  const origin = row.origin.replace('://*.', '://www.');
  return origin + (path.startsWith('/') ? path : `/${path}`);
}
