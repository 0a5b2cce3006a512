// The session store inside the host: the pair goes through the keychain commands of the bridge.
import { expect, it, vi } from 'vitest';
import { isInsideHost } from '../host/hostBridge';
import { sessionStoreSuite } from '../../test/sessionStoreSuite';

vi.mock('../api/catalogue', () => import('../../test/mockedSessionApi'));

// The bridge object must exist before the page's modules load, as the host installs it.
const bridge = vi.hoisted(() => {
  const fake = {
    secrets: new Map<string, string>(),
    failing: new Set<string>(),
    calls: [] as [string, Record<string, unknown>][],
    async invoke(command: string, args: Record<string, unknown>) {
      fake.calls.push([command, args]);
      if (fake.failing.has(command)) throw 'Keychain error: refused';
      const user = String(args.user);
      switch (command) {
        case 'keychain_set':
          fake.secrets.set(user, String(args.password));
          return null;
        case 'keychain_get':
          return fake.secrets.get(user) ?? null;
        case 'keychain_delete':
          fake.secrets.delete(user);
          return null;
        default:
          throw `Command ${command} not found`;
      }
    },
  };
  (window as unknown as { __VELMORA_HOST__: unknown }).__VELMORA_HOST__ = fake;
  return fake;
});

const COMMANDS = { save: 'keychain_set', load: 'keychain_get', clear: 'keychain_delete' } as const;

it('runs inside the host and keeps the pair under the account "default"', async () => {
  expect(isInsideHost()).toBe(true);
  const { TokenStorage } = await import('./tokenStorage');
  bridge.calls.length = 0;
  await TokenStorage.saveTokens('{"accessToken":"a"}');
  await expect(TokenStorage.loadTokens()).resolves.toBe('{"accessToken":"a"}');
  await TokenStorage.clearTokens();
  await expect(TokenStorage.loadTokens()).resolves.toBeNull();
  expect(bridge.calls).toEqual([
    ['keychain_set', { user: 'default', password: '{"accessToken":"a"}' }],
    ['keychain_get', { user: 'default' }],
    ['keychain_delete', { user: 'default' }],
    ['keychain_get', { user: 'default' }],
  ]);
  expect(localStorage.getItem('velmora.tokens')).toBeNull();
});

it('a rejected host command fails the storage operation with the host’s text', async () => {
  const { TokenStorage } = await import('./tokenStorage');
  bridge.failing.add('keychain_set');
  await expect(TokenStorage.saveTokens('x')).rejects.toBe('Keychain error: refused');
  bridge.failing.clear();
});

sessionStoreSuite({
  seed(text) {
    if (text === null) bridge.secrets.delete('default');
    else bridge.secrets.set('default', text);
  },
  stored: () => bridge.secrets.get('default') ?? null,
  fail: (operation) => bridge.failing.add(COMMANDS[operation]),
  failure: 'Keychain error: refused',
  reset() {
    bridge.failing.clear();
    bridge.secrets.clear();
  },
});
