// Checks the build setting VELMORA_API_ORIGIN and derives the live channel's origin from it.
// https is accepted for any host; http only for a loopback host, so tokens never cross a network in clear text.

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
  if (hostMatch[2] !== undefined && Number(hostMatch[2]) > 65535) fail('the port is out of range');
  const lowerScheme = scheme.toLowerCase();
  if (lowerScheme === 'https') {
    return { apiOrigin: `https://${authority.toLowerCase()}`, liveOrigin: `wss://${authority.toLowerCase()}` };
  }
  if (lowerScheme === 'http') {
    if (!isLoopbackHost(hostname)) fail('http is allowed only for a loopback host; use https');
    return { apiOrigin: `http://${authority.toLowerCase()}`, liveOrigin: `ws://${authority.toLowerCase()}` };
  }
  return fail(`the scheme "${scheme}" is not allowed; use https`);
}

export const DEFAULT_API_ORIGIN = 'http://127.0.0.1:8787';
