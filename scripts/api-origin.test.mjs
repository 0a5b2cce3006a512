import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { BUILD_ORIGINS_FILE, parseApiOrigin, writeBuildOrigins } from './api-origin.mjs';

describe('parseApiOrigin', () => {
  it.each([
    ['https://api.example.org', 'https://api.example.org', 'wss://api.example.org'],
    ['HTTPS://API.Example.org:8443', 'https://api.example.org:8443', 'wss://api.example.org:8443'],
    ['http://127.0.0.1:8787', 'http://127.0.0.1:8787', 'ws://127.0.0.1:8787'],
    ['http://127.9.0.1', 'http://127.9.0.1', 'ws://127.9.0.1'],
    ['http://localhost:3000', 'http://localhost:3000', 'ws://localhost:3000'],
    ['http://[::1]:8787', 'http://[::1]:8787', 'ws://[::1]:8787'],
    ['https://api.example.org:08443', 'https://api.example.org:8443', 'wss://api.example.org:8443'],
    ['https://api.example.org:65535', 'https://api.example.org:65535', 'wss://api.example.org:65535'],
  ])('accepts %s', (text, apiOrigin, liveOrigin) => {
    expect(parseApiOrigin(text)).toEqual({ apiOrigin, liveOrigin });
  });

  it.each([
    ['http://api.example.org', 'http is allowed only for a loopback host; use https'],
    ['http://128.0.0.1', 'http is allowed only for a loopback host; use https'],
    ['http://127.0.0.1.example.org', 'http is allowed only for a loopback host; use https'],
    ['https://api.example.org/', 'a path, query or fragment is not allowed'],
    ['https://api.example.org/v1', 'a path, query or fragment is not allowed'],
    ['https://api.example.org?x=1', 'a path, query or fragment is not allowed'],
    ['https://api.example.org#top', 'a path, query or fragment is not allowed'],
    ['https://user@api.example.org', 'user information is not allowed'],
    ['https://api.example.org:', 'the host is not valid'],
    ['https://api.example.org:99999', 'the port is out of range'],
    ['http://127.0.0.1:0', 'the port is out of range'],
    ['https://api.example.org:00000', 'the port is out of range'],
    ['ftp://api.example.org', 'the scheme "ftp" is not allowed; use https'],
    ['wss://api.example.org', 'the scheme "wss" is not allowed; use https'],
    ['api.example.org', 'expected scheme://host[:port]'],
    ['', 'expected scheme://host[:port]'],
    ['https://', 'expected scheme://host[:port]'],
    ['https://exa mple.org', 'the host is not valid'],
  ])('refuses %s, saying why', (text, why) => {
    expect(() => parseApiOrigin(text)).toThrow(`VELMORA_API_ORIGIN "${text}" is not usable: ${why}`);
  });
});

describe('writeBuildOrigins', () => {
  it('records the parsed origins where the host build reads them', () => {
    const dir = mkdtempSync(join(tmpdir(), 'velmora-origin-'));
    try {
      const origins = parseApiOrigin('https://API.example.org:8443');
      writeBuildOrigins(dir, origins);
      expect(JSON.parse(readFileSync(join(dir, BUILD_ORIGINS_FILE), 'utf8'))).toEqual({
        apiOrigin: 'https://api.example.org:8443',
        liveOrigin: 'wss://api.example.org:8443',
      });
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
});
