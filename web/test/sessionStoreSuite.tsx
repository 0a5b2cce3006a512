// The session store's behaviour, run once per token storage (local storage, host keychain).
import { act, render, waitFor } from '@testing-library/preact';
import { describe, expect, it, vi, beforeEach, type Mock } from 'vitest';
import { AuthProvider, useAuth, type SessionValue } from '../core/session/auth';
import { sessionMocks } from './mockedSessionApi';
import { ApiError, ConnectionFailure } from '../core/api/transport';
import { deferred } from './deferred';
import { LastKnown } from '../core/shared/lastKnown';
import { rememberProfile } from '../core/session/knownSession';
import { en } from '../i18n/en';
import type { Profile } from '../core/api/records';

const UNREADABLE_REPLY = en['failure.unreadableReply'];

export interface StorageDriver {
  /** Puts text where the store reads it (null: nothing stored). */
  seed(text: string | null): void;
  stored(): string | null;
  /** Makes the given operation fail from now on, with `failure`. */
  fail(operation: 'save' | 'load' | 'clear'): void;
  readonly failure: unknown;
  reset(): void;
}

type Mocked = { me: Mock; verifyOtp: Mock; verifyEmailOtp: Mock };
const api = sessionMocks as unknown as Mocked;

const PROFILE = { user: { fullName: 'Amina Wanjiru', roles: [] } };
const PAIR = { accessToken: 'at-1', refreshToken: 'rt-1', expiresIn: 3600 };

let current: SessionValue;
function Probe() {
  current = useAuth();
  return <p data-testid="status">{current.status}</p>;
}

function renderSession() {
  render(
    <AuthProvider>
      <Probe />
    </AuthProvider>,
  );
}

async function start(): Promise<void> {
  renderSession();
  await waitFor(() => expect(current.status).not.toBe('loading'));
}

async function rejectionOf(call: () => Promise<unknown>): Promise<unknown> {
  let failure: unknown = 'no failure';
  await act(async () => {
    try {
      await call();
    } catch (error) {
      failure = error;
    }
  });
  return failure;
}

export function sessionStoreSuite(storage: StorageDriver) {
  // Starts a restore of the stored pair whose profile call stays open until the test settles it.
  async function restoreWaitingOnItsProfile() {
    storage.seed(JSON.stringify(PAIR));
    const restoreProfile = deferred<unknown>();
    api.me.mockReturnValueOnce(restoreProfile.promise);
    renderSession();
    await waitFor(() => expect(api.me).toHaveBeenCalledWith('at-1'));
    return restoreProfile;
  }

  beforeEach(() => {
    storage.reset();
    api.me.mockReset();
    api.verifyOtp.mockReset();
    api.verifyEmailOtp.mockReset();
  });

  describe('restore at start', () => {
    it.each<[string, string | null]>([
      ['nothing stored', null],
      ['empty text stored', ''],
    ])('%s → unauthenticated, nothing deleted, no server call', async (_name, seeded) => {
      storage.seed(seeded);
      await start();
      expect(current).toMatchObject({ status: 'unauthenticated', me: null, tokens: null });
      expect(api.me).not.toHaveBeenCalled();
      expect(storage.stored()).toBe(seeded);
    });

    it.each([['not JSON', '{accessToken'], ['no accessToken', '{"refreshToken":"x"}'], ['an array', '[]'], ['a bare string', '"at-1"']])(
      'unusable stored text (%s) → unauthenticated and deleted',
      async (_name, seeded) => {
        storage.seed(seeded);
        await start();
        expect(current.status).toBe('unauthenticated');
        expect(storage.stored()).toBeNull();
        expect(api.me).not.toHaveBeenCalled();
      },
    );

    it('a valid pair and a working server → authenticated with every stored member', async () => {
      storage.seed(JSON.stringify(PAIR));
      api.me.mockResolvedValue(PROFILE);
      await start();
      expect(current).toMatchObject({ status: 'authenticated', me: PROFILE, tokens: PAIR });
      expect(api.me).toHaveBeenCalledWith('at-1');
    });

    // The stored pair survives anything that says nothing about the token itself.
    it.each<[string, unknown]>([
      ['network failure', new ConnectionFailure()],
      ['500', new ApiError(500, 'internal_error', 'Server error')],
      ['503', new ApiError(503, 'http_error', 'Request failed (503)')],
      ['408', new ApiError(408, 'timeout', 'Request timed out')],
      ['429', new ApiError(429, 'rate_limited', 'Too many requests')],
      ['proxy page that is not JSON', new SyntaxError('Unexpected token <')],
    ])('transient failure (%s) → unauthenticated, pair kept for the next start', async (_name, failure) => {
      storage.seed(JSON.stringify(PAIR));
      api.me.mockRejectedValue(failure);
      await start();
      expect(current.status).toBe('unauthenticated');
      expect(storage.stored()).toBe(JSON.stringify(PAIR));
    });

    it.each([401, 403, 404])('server refuses the token (%i) → unauthenticated, pair deleted', async (status) => {
      storage.seed(JSON.stringify(PAIR));
      api.me.mockRejectedValue(new ApiError(status, 'invalid_token', 'Token refused'));
      await start();
      expect(current.status).toBe('unauthenticated');
      expect(storage.stored()).toBeNull();
    });

    it.each<[string, unknown]>([
      ['an empty object', {}],
      ['a null user', { user: null }],
      ['roles that are not a list', { user: { fullName: 'A', roles: 'dispatcher' } }],
      ['a name that is not text', { user: { fullName: { first: 'A' }, roles: [] } }],
    ])('an unreadable profile (%s) → unauthenticated, pair kept for the next start', async (_name, reply) => {
      storage.seed(JSON.stringify(PAIR));
      api.me.mockResolvedValue(reply);
      await start();
      expect(current).toMatchObject({ status: 'unauthenticated', me: null, tokens: null });
      expect(storage.stored()).toBe(JSON.stringify(PAIR));
    });

    it('a restore overtaken by a sign-in changes nothing when its profile call is then refused', async () => {
      const restoreProfile = await restoreWaitingOnItsProfile();
      const next = { accessToken: 'at-2' };
      api.verifyOtp.mockResolvedValue({ tokens: next });
      api.me.mockResolvedValue(PROFILE);
      await act(() => current.loginWithOtp('+254700100001', '123456', 'login'));
      await act(async () => restoreProfile.reject(new ApiError(401, 'invalid_token', 'Token refused')));
      expect(current).toMatchObject({ status: 'authenticated', tokens: next });
      expect(storage.stored()).toBe('{"accessToken":"at-2"}');
    });

    it('a restore overtaken by a sign-in that then fails still ends the loading, deleting nothing', async () => {
      const restoreProfile = await restoreWaitingOnItsProfile();
      api.verifyOtp.mockResolvedValue({ tokens: { accessToken: 'at-2' } });
      api.me.mockRejectedValueOnce(new ConnectionFailure());
      await rejectionOf(() => current.loginWithOtp('+254700100001', '123456', 'login'));
      await act(async () => restoreProfile.reject(new ApiError(401, 'invalid_token', 'Token refused')));
      await waitFor(() => expect(current.status).toBe('unauthenticated'));
      expect(storage.stored()).toBe('{"accessToken":"at-2"}');
    });

    it('storage that cannot be read → unauthenticated', async () => {
      storage.seed(JSON.stringify(PAIR));
      storage.fail('load');
      await start();
      expect(current.status).toBe('unauthenticated');
      expect(api.me).not.toHaveBeenCalled();
    });

    it('a failing delete during restore is ignored', async () => {
      storage.seed('not json');
      storage.fail('clear');
      await start();
      expect(current.status).toBe('unauthenticated');
    });
  });

  describe('sign-in', () => {
    it.each<[string, (s: SessionValue) => Promise<void>, () => Mock, unknown[]]>([
      ['phone', (s) => s.loginWithOtp('+254700100001', '123456', 'login'), () => api.verifyOtp, ['+254700100001', '123456', 'login']],
      ['e-mail', (s) => s.loginWithEmailOtp('amina@example.ke', '654321', 'login'), () => api.verifyEmailOtp, ['amina@example.ke', '654321', 'login']],
    ])('by %s code: stores the pair exactly and authenticates', async (_name, login, verify, args) => {
      await start();
      verify().mockResolvedValue({ tokens: PAIR, user: PROFILE.user });
      api.me.mockResolvedValue(PROFILE);
      await act(() => login(current));
      expect(verify()).toHaveBeenCalledWith(...args);
      expect(api.me).toHaveBeenCalledWith('at-1');
      expect(storage.stored()).toBe(JSON.stringify(PAIR));
      expect(current).toMatchObject({ status: 'authenticated', me: PROFILE, tokens: PAIR });
    });

    it('a refused code fails with the ApiError, stores nothing and changes nothing', async () => {
      await start();
      const refusal = new ApiError(401, 'invalid_code', 'The code is incorrect or has expired.');
      api.verifyOtp.mockRejectedValue(refusal);
      expect(await rejectionOf(() => current.loginWithOtp('+254700100001', '000000', 'login'))).toBe(refusal);
      expect(storage.stored()).toBeNull();
      expect(current.status).toBe('unauthenticated');
    });

    it.each<[string, unknown]>([
      ['an empty object', {}],
      ['null tokens', { tokens: null }],
      ['tokens without an access token', { tokens: { refreshToken: 'rt-1' } }],
      ['an empty access token', { tokens: { accessToken: '' } }],
    ])('a verify reply with %s fails as unreadable, stores nothing and changes nothing', async (_name, reply) => {
      await start();
      api.verifyOtp.mockResolvedValue(reply);
      const failure = await rejectionOf(() => current.loginWithOtp('+254700100001', '123456', 'login'));
      expect((failure as Error).message).toBe(UNREADABLE_REPLY);
      expect(storage.stored()).toBeNull();
      expect(api.me).not.toHaveBeenCalled();
      expect(current.status).toBe('unauthenticated');
    });

    it('an unreadable profile after the code fails the sign-in as unreadable; the pair stays stored', async () => {
      await start();
      api.verifyOtp.mockResolvedValue({ tokens: PAIR });
      api.me.mockResolvedValue({ user: null });
      const failure = await rejectionOf(() => current.loginWithOtp('+254700100001', '123456', 'login'));
      expect((failure as Error).message).toBe(UNREADABLE_REPLY);
      expect(current.status).toBe('unauthenticated');
      expect(storage.stored()).toBe(JSON.stringify(PAIR));
    });

    it('a failing save fails the sign-in before the profile is asked for', async () => {
      await start();
      storage.fail('save');
      api.verifyOtp.mockResolvedValue({ tokens: PAIR });
      const failure = await rejectionOf(() => current.loginWithOtp('+254700100001', '123456', 'login'));
      expect(failure).toBe(storage.failure);
      expect(api.me).not.toHaveBeenCalled();
      expect(current.status).toBe('unauthenticated');
    });

    it('a failing profile fetch leaves the state but keeps the pair, which the next start restores', async () => {
      await start();
      api.verifyOtp.mockResolvedValue({ tokens: PAIR });
      api.me.mockRejectedValueOnce(new ConnectionFailure());
      expect(await rejectionOf(() => current.loginWithOtp('+254700100001', '123456', 'login'))).toBeInstanceOf(TypeError);
      expect(current.status).toBe('unauthenticated');
      expect(storage.stored()).toBe(JSON.stringify(PAIR));

      api.me.mockResolvedValue(PROFILE);
      await start();
      expect(current).toMatchObject({ status: 'authenticated', tokens: PAIR });
    });

    it('signing in while authenticated replaces pair and profile', async () => {
      storage.seed(JSON.stringify(PAIR));
      api.me.mockResolvedValue(PROFILE);
      await start();
      const next = { accessToken: 'at-2' };
      const nextProfile = { user: { fullName: 'Brian Otieno', roles: ['dispatcher'] } };
      api.verifyEmailOtp.mockResolvedValue({ tokens: next });
      api.me.mockResolvedValue(nextProfile);
      await act(() => current.loginWithEmailOtp('brian@example.ke', '111111', 'login'));
      expect(current).toMatchObject({ status: 'authenticated', me: nextProfile, tokens: next });
      expect(storage.stored()).toBe('{"accessToken":"at-2"}');
    });
  });

  describe('a session the server refuses', () => {
    const reportRefusal = () => act(() => (current.api as unknown as { reportRefusal: () => void }).reportRefusal());

    it('is marked refused by a 401 on its calls, and a new sign-in clears the mark', async () => {
      storage.seed(JSON.stringify(PAIR));
      api.me.mockResolvedValue(PROFILE);
      await start();
      expect(current.refused).toBe(false);
      const refusedSession = current.api as unknown as { reportRefusal: () => void };
      reportRefusal();
      expect(current).toMatchObject({ status: 'authenticated', refused: true, tokens: PAIR });
      api.verifyOtp.mockResolvedValue({ tokens: { accessToken: 'at-2' } });
      await act(() => current.loginWithOtp('+254700100001', '123456', 'login'));
      expect(current.refused).toBe(false);
      // A late refusal of the old session's call says nothing about the new one.
      act(() => refusedSession.reportRefusal());
      expect(current.refused).toBe(false);
    });
  });

  describe('a start that cannot reach the server', () => {
    const KNOWN = { user: { id: 'usr-amina', fullName: 'Amina Wanjiru', roles: [] } };
    const keptKeys = () => Object.keys(localStorage).filter((key) => key.startsWith('velmora.lastKnown.'));
    beforeEach(() => {
      keptKeys().forEach((key) => localStorage.removeItem(key));
    });

    it.each<[string, unknown]>([
      ['network failure', new ConnectionFailure()],
      ['503', new ApiError(503, 'http_error', 'Request failed (503)')],
      ['429', new ApiError(429, 'rate_limited', 'Too many requests')],
    ])('(%s) opens offline with the last known profile of the pair, and leaves offline when the profile answers', async (_name, failure) => {
      await rememberProfile(KNOWN, 'at-1');
      storage.seed(JSON.stringify(PAIR));
      api.me.mockRejectedValueOnce(failure);
      await start();
      expect(current).toMatchObject({ status: 'offline', me: KNOWN, tokens: PAIR });
      expect(current.knownAt).toEqual(expect.any(Number));
      expect(storage.stored()).toBe(JSON.stringify(PAIR));

      api.me.mockResolvedValueOnce(KNOWN);
      act(() => current.retryProfile());
      await waitFor(() => expect(api.me).toHaveBeenCalledTimes(2));
      await waitFor(() => expect(current.status).toBe('authenticated'));
      expect(current).toMatchObject({ me: KNOWN, tokens: PAIR, knownAt: null });
    });

    it('without a last known profile for this pair, stays signed out as before', async () => {
      await rememberProfile(KNOWN, 'another-token');
      storage.seed(JSON.stringify(PAIR));
      api.me.mockRejectedValue(new ConnectionFailure());
      await start();
      expect(current.status).toBe('unauthenticated');
    });

    it.each<[string, unknown]>([
      ['roles that are no list', { user: { id: 'usr-amina', roles: 'dispatcher' } }],
      ['a role that is not text', { user: { id: 'usr-amina', roles: ['dispatcher', 3] } }],
    ])('a kept profile with %s is none: stays signed out', async (_name, kept) => {
      await rememberProfile(kept as Profile, 'at-1');
      storage.seed(JSON.stringify(PAIR));
      api.me.mockRejectedValue(new ConnectionFailure());
      await start();
      expect(current.status).toBe('unauthenticated');
    });

    it('a refused pair takes the account\'s kept data away with it', async () => {
      await rememberProfile(KNOWN, 'at-1');
      LastKnown.write('usr-amina', 'alerts', []);
      storage.seed(JSON.stringify(PAIR));
      api.me.mockRejectedValue(new ApiError(401, 'invalid_token', 'Token refused'));
      await start();
      expect(current.status).toBe('unauthenticated');
      expect(keptKeys()).toEqual([]);
    });

    it('sign-out takes the account\'s kept data away', async () => {
      storage.seed(JSON.stringify(PAIR));
      api.me.mockResolvedValue(KNOWN);
      await start();
      await waitFor(() => expect(keptKeys()).toHaveLength(1));
      LastKnown.write('usr-amina', 'alerts', []);
      await act(() => current.logout());
      expect(keptKeys()).toEqual([]);
    });
  });

  describe('sign-out', () => {
    async function signedIn() {
      storage.seed(JSON.stringify(PAIR));
      api.me.mockResolvedValue(PROFILE);
      await start();
      expect(current.status).toBe('authenticated');
      api.me.mockClear();
    }

    it('deletes the pair and makes no server call', async () => {
      await signedIn();
      await act(() => current.logout());
      expect(current).toMatchObject({ status: 'unauthenticated', me: null, tokens: null });
      expect(storage.stored()).toBeNull();
      expect(api.me).not.toHaveBeenCalled();
      expect(api.verifyOtp).not.toHaveBeenCalled();
    });

    it('a pair that cannot be deleted keeps the user signed in', async () => {
      await signedIn();
      storage.fail('clear');
      expect(await rejectionOf(() => current.logout())).toBe(storage.failure);
      expect(current).toMatchObject({ status: 'authenticated', tokens: PAIR });
    });
  });

  it('useAuth outside the provider throws', () => {
    const spy = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => render(<Probe />)).toThrow('useAuth must be used within AuthProvider');
    spy.mockRestore();
  });
}
