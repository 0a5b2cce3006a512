import { createContext, type ComponentChildren } from 'preact';
import { useCallback, useContext, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { Api, bindApi, type ApiCatalogue } from '../api/catalogue';
import { failureKind } from '../api/failure';
import { readTokenPair } from '../api/shapes';
import type { LoginResult, OtpPurpose, Profile, TokenPair } from '../api/records';
import { LastKnown } from '../shared/lastKnown';
import { retryDelay } from '../shared/retrySchedule';
import { accountOf } from '../shared/account';
import { knownProfile, rememberProfile } from './knownSession';
import { offlineApi } from './offlineApi';
import { TokenStorage } from './tokenStorage';

// "offline": the stored pair could not be checked because the server cannot be reached; the frame
// shows the account's last known data until the profile call succeeds.
export type SessionStatus = 'loading' | 'unauthenticated' | 'authenticated' | 'offline';

export interface SessionValue {
  status: SessionStatus;
  me: Profile | null;
  tokens: TokenPair | null;
  /** The operations, bound to the session's access token. */
  api: ApiCatalogue;
  /** True once the server has answered a call of this session with 401; a sign-in clears it. */
  refused: boolean;
  /** Offline: when the last known profile was loaded; null otherwise. */
  knownAt: number | null;
  /** Offline: tries the profile call again now (the live channel is back, for one). */
  retryProfile(): void;
  loginWithOtp(phone: string, code: string, purpose: OtpPurpose): Promise<void>;
  loginWithEmailOtp(email: string, code: string, purpose: OtpPurpose): Promise<void>;
  logout(): Promise<void>;
}

export const AuthContext = createContext<SessionValue | null>(null);

// status, me and tokens always change together.
type SessionState =
  | { status: 'loading' | 'unauthenticated'; me: null; tokens: null }
  | { status: 'authenticated'; me: Profile; tokens: TokenPair }
  | { status: 'offline'; me: Profile; tokens: TokenPair; knownAt: number };

const LOADING: SessionState = { status: 'loading', me: null, tokens: null };
const SIGNED_OUT: SessionState = { status: 'unauthenticated', me: null, tokens: null };

// The stored text is JSON of the pair, read by the api's rule for a pair; null where it cannot be.
function parseStoredPair(text: string): TokenPair | null {
  try {
    return readTokenPair(JSON.parse(text));
  } catch {
    return null;
  }
}

async function forgetStoredPair(): Promise<void> {
  try {
    await TokenStorage.clearTokens();
  } catch {
    // The session ends either way; a pair that could not be deleted fails again at the next start.
  }
}

// Only a refusal by the server (4xx other than 408 and 429) proves the stored token worthless.
// Anything else says nothing about the token, so the pair is kept for the next start.
function serverRefusedToken(error: unknown): boolean {
  const kind = failureKind(error);
  return kind === 'refused' || kind === 'stated';
}

// The profile of the holder of `accessToken` (the catalogue checks it). A refusal here is the
// caller's to handle, not a session's to report.
const fetchProfile = (accessToken: string) => bindApi(accessToken, () => {}).me();

// `stillNewest` turns false once a later session action (a sign-in that stored its pair, a
// sign-out) has happened: from then on the restore deletes nothing, and its outcome is dropped.
async function restoreSession(storedPair: Promise<string | null>, stillNewest: () => boolean): Promise<SessionState> {
  const forget = async () => {
    if (stillNewest()) await forgetStoredPair();
    return SIGNED_OUT;
  };
  let text: string | null;
  try {
    text = await storedPair;
  } catch {
    return forget();
  }
  if (!text) return SIGNED_OUT;
  const tokens = parseStoredPair(text);
  if (!tokens) return forget();
  try {
    const me = await fetchProfile(tokens.accessToken);
    void rememberProfile(me, tokens.accessToken);
    return { status: 'authenticated', me, tokens };
  } catch (error) {
    const known = await knownProfile(tokens.accessToken);
    if (serverRefusedToken(error)) {
      // The pair is worthless: what was kept for its account goes with it.
      if (known && stillNewest()) LastKnown.forget(known.account);
      return forget();
    }
    if (known && failureKind(error) === 'unreachable') return { status: 'offline', me: known.me, tokens, knownAt: known.loadedAt };
    return SIGNED_OUT;
  }
}

// The restore awaits it; until then a failed read must not count as unhandled.
function readStoredPair(): Promise<string | null> {
  const read = TokenStorage.loadTokens();
  read.catch(() => {});
  return read;
}

export function AuthProvider({ children }: { children?: ComponentChildren }) {
  const [session, setSession] = useState<SessionState>(LOADING);
  // Asked for while the first screen renders rather than once it is painted: the host's answer
  // is on its way before the restore needs it.
  const [storedPair] = useState(readStoredPair);
  // The access token the server has refused (401) while it was the session's; null while none is.
  const [refusedToken, setRefusedToken] = useState<string | null>(null);
  // Counts the session actions that supersede the start-up restore.
  const actions = useRef(0);

  useEffect(() => {
    let live = true;
    const restoreAction = actions.current;
    const stillNewest = () => live && actions.current === restoreAction;
    void restoreSession(storedPair, stillNewest).then((restored) => {
      performance.mark('session-restored');
      if (stillNewest()) setSession(restored);
      // Overtaken by a sign-in that then failed: the page must still leave the splash screen.
      else if (live) setSession((current) => (current.status === 'loading' ? SIGNED_OUT : current));
    });
    return () => {
      live = false;
    };
  }, [storedPair]);

  // The pair is saved before the profile is fetched: should that fetch fail, the next start
  // restores the session that the server has already opened.
  const signIn = useCallback(async (verify: () => Promise<LoginResult>) => {
    const { tokens } = await verify();
    await TokenStorage.saveTokens(JSON.stringify(tokens));
    actions.current += 1;
    const me = await fetchProfile(tokens.accessToken);
    void rememberProfile(me, tokens.accessToken);
    setRefusedToken(null);
    setSession({ status: 'authenticated', me, tokens });
  }, []);

  const loginWithOtp = useCallback(
    (phone: string, code: string, purpose: OtpPurpose) => signIn(() => Api.verifyOtp(phone, code, purpose)),
    [signIn],
  );
  const loginWithEmailOtp = useCallback(
    (email: string, code: string, purpose: OtpPurpose) => signIn(() => Api.verifyEmailOtp(email, code, purpose)),
    [signIn],
  );

  // Nothing is sent to the server: its session stays open until revoked from the account screen.
  // What was kept of the account goes with the session.
  const signedInAccount = useRef<string | null>(null);
  signedInAccount.current = accountOf(session.me?.user);
  const logout = useCallback(async () => {
    await TokenStorage.clearTokens();
    actions.current += 1;
    if (signedInAccount.current) LastKnown.forget(signedInAccount.current);
    setSession(SIGNED_OUT);
  }, []);

  // Offline, the profile call is tried again with the outbox's delays, at once when the engine is
  // back online, and when asked (the live channel reconnected). Its success ends offline mode; a
  // refusal leaves it to the refused-session banner.
  const offlineToken = session.status === 'offline' ? session.tokens.accessToken : null;
  const profileRetry = useRef<() => void>(() => {});
  // Set up as the offline session is drawn, so that a retry asked for at once is not lost.
  useLayoutEffect(() => {
    if (offlineToken === null) return undefined;
    const refuse = () => setRefusedToken(offlineToken);
    const operations = bindApi(offlineToken, refuse);
    let stopped = false;
    let running = false;
    let failures = 0;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const attempt = async () => {
      if (stopped || running) return;
      clearTimeout(timer);
      running = true;
      try {
        const me = await operations.me();
        if (stopped) return;
        void rememberProfile(me, offlineToken);
        setSession((current) =>
          current.status === 'offline' && current.tokens.accessToken === offlineToken ? { status: 'authenticated', me, tokens: current.tokens } : current,
        );
      } catch (error) {
        if (stopped) return;
        if (serverRefusedToken(error)) refuse();
        else timer = setTimeout(() => void attempt(), retryDelay(failures++));
      } finally {
        running = false;
      }
    };
    const now = () => {
      failures = 0;
      void attempt();
    };
    profileRetry.current = now;
    timer = setTimeout(() => void attempt(), retryDelay(failures++));
    window.addEventListener('online', now);
    return () => {
      stopped = true;
      clearTimeout(timer);
      window.removeEventListener('online', now);
      profileRetry.current = () => {};
    };
  }, [offlineToken]);
  const retryProfile = useCallback(() => profileRetry.current(), []);

  const accessToken = session.tokens?.accessToken ?? null;
  // Bound once per token; a refusal counts only while its token is still the session's.
  const offline = session.status === 'offline';
  const api = useMemo(() => {
    if (accessToken === null) return Api;
    const bound = bindApi(accessToken, () => setRefusedToken(accessToken));
    return offline ? offlineApi(bound) : bound;
  }, [accessToken, offline]);
  const refused = accessToken !== null && refusedToken === accessToken;

  const knownAt = session.status === 'offline' ? session.knownAt : null;
  const value = useMemo<SessionValue>(
    () => ({ status: session.status, me: session.me, tokens: session.tokens, api, refused, knownAt, retryProfile, loginWithOtp, loginWithEmailOtp, logout }),
    [session, api, refused, knownAt, retryProfile, loginWithOtp, loginWithEmailOtp, logout],
  );

  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

export function useAuth(): SessionValue {
  const value = useContext(AuthContext);
  if (!value) throw new Error('useAuth must be used within AuthProvider');
  return value;
}
