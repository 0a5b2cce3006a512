// Checks the build setting VELMORA_API_ORIGIN and derives the live channel's origin from it.
// https is accepted for any host; http only for a loopback host, so tokens never cross a network in clear text.
// This is the one place the setting is read: the page build records the result for the host
// (writeBuildOrigins), which takes it from there instead of parsing the setting again.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const LOOPBACK_NAMES = new Set(['localhost', '[::1]']);

function isLoopbackHost(hostname) {
  if (LOOPBACK_NAMES.has(hostname)) return true;
  const parts = hostname.split('.');
  return parts.length === 4 && parts[0] === '127' && parts.every((p) => /^\d{1,3}$/.test(p) && Number(p) <= 255);
}

export function parseApiOrigin(text) {
  const fail = (why) => {
    throw new Error(`VELMORA_API_ORIGIN "${text}" is not usable: ${why}`);
  };
  const match = /^([a-z][a-z0-9+.-]*):\/\/([^/?#]+)(.*)$/i.exec(text ?? '');
  if (!match) fail('expected scheme://host[:port]');
  const [, scheme, authority, rest] = match;
  if (rest !== '') fail('a path, query or fragment is not allowed');
  if (authority.includes('@')) fail('user information is not allowed');
  const hostMatch = /^(\[[0-9a-f:.]+\]|[a-z0-9.-]+)(?::(\d{1,5}))?$/i.exec(authority);
  if (!hostMatch) fail('the host is not valid');
  const hostname = hostMatch[1].toLowerCase();
  const port = hostMatch[2] === undefined ? undefined : Number(hostMatch[2]);
  // Port 0 means "any free port" to a server; no client can connect to it.
  if (port !== undefined && (port < 1 || port > 65535)) fail('the port is out of range');
  const hostAndPort = port === undefined ? hostname : `${hostname}:${port}`;
  const lowerScheme = scheme.toLowerCase();
  if (lowerScheme === 'https') {
    return { apiOrigin: `https://${hostAndPort}`, liveOrigin: `wss://${hostAndPort}` };
  }
  if (lowerScheme === 'http') {
    if (!isLoopbackHost(hostname)) fail('http is allowed only for a loopback host; use https');
    return { apiOrigin: `http://${hostAndPort}`, liveOrigin: `ws://${hostAndPort}` };
  }
  return fail(`the scheme "${scheme}" is not allowed; use https`);
}

export const DEFAULT_API_ORIGIN = 'http://127.0.0.1:8787';

// Where a page build records its parsed origins, beside Vite's own build metadata.
export const BUILD_ORIGINS_FILE = join('.vite', 'api-origin.json');

export function writeBuildOrigins(outDir, origins) {
  mkdirSync(join(outDir, '.vite'), { recursive: true });
  writeFileSync(join(outDir, BUILD_ORIGINS_FILE), `${JSON.stringify(origins)}\n`);
}
