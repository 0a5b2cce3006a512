import { createContext, type ComponentChildren } from 'preact';
import { useCallback, useContext, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { Api, bindApi, type ApiCatalogue } from '../api/catalogue';
import { ApiError } from '../api/transport';
import type { LoginResult, OtpPurpose, Profile, TokenPair } from '../api/records';
import { TokenStorage } from './tokenStorage';

export type SessionStatus = 'loading' | 'unauthenticated' | 'authenticated';

export interface SessionValue {
  status: SessionStatus;
  me: Profile | null;
  tokens: TokenPair | null;
  /** The operations, bound to the session's access token. */
  api: ApiCatalogue;
  /** True once the server has answered a call of this session with 401; a sign-in clears it. */
  refused: boolean;
  loginWithOtp(phone: string, code: string, purpose: OtpPurpose): Promise<void>;
  loginWithEmailOtp(email: string, code: string, purpose: OtpPurpose): Promise<void>;
  logout(): Promise<void>;
}

export const AuthContext = createContext<SessionValue | null>(null);

// status, me and tokens always change together.
type SessionState =
  | { status: 'loading' | 'unauthenticated'; me: null; tokens: null }
  | { status: 'authenticated'; me: Profile; tokens: TokenPair };

const LOADING: SessionState = { status: 'loading', me: null, tokens: null };
const SIGNED_OUT: SessionState = { status: 'unauthenticated', me: null, tokens: null };

function parseStoredPair(text: string): TokenPair | null {
  try {
    const parsed: unknown = JSON.parse(text);
    if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return null;
    const accessToken = (parsed as { accessToken?: unknown }).accessToken;
    return typeof accessToken === 'string' && accessToken !== '' ? (parsed as TokenPair) : null;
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

// Timeouts and throttling say nothing about the token.
const TRANSIENT_STATUSES: readonly number[] = [408, 429];

// Only a refusal by the server (4xx) proves the stored token worthless. A network failure, a 5xx,
// a timeout, throttling or an unreadable reply says nothing about the token, so the pair is kept
// for the next start.
function serverRefusedToken(error: unknown): boolean {
  return error instanceof ApiError && error.status >= 400 && error.status <= 499 && !TRANSIENT_STATUSES.includes(error.status);
}

// The profile of the holder of `accessToken` (the catalogue checks it). A refusal here is the
// caller's to handle, not a session's to report.
const fetchProfile = (accessToken: string) => bindApi(accessToken, () => {}).me();

// `stillNewest` turns false once a later session action (a sign-in that stored its pair, a
// sign-out) has happened: from then on the restore deletes nothing, and its outcome is dropped.
async function restoreSession(stillNewest: () => boolean): Promise<SessionState> {
  const forget = async () => {
    if (stillNewest()) await forgetStoredPair();
    return SIGNED_OUT;
  };
  let text: string | null;
  try {
    text = await TokenStorage.loadTokens();
  } catch {
    return forget();
  }
  if (!text) return SIGNED_OUT;
  const tokens = parseStoredPair(text);
  if (!tokens) return forget();
  try {
    const me = await fetchProfile(tokens.accessToken);
    return { status: 'authenticated', me, tokens };
  } catch (error) {
    return serverRefusedToken(error) ? forget() : SIGNED_OUT;
  }
}

export function AuthProvider({ children }: { children?: ComponentChildren }) {
  const [session, setSession] = useState<SessionState>(LOADING);
  // The access token the server has refused (401) while it was the session's; null while none is.
  const [refusedToken, setRefusedToken] = useState<string | null>(null);
  // Counts the session actions that supersede the start-up restore.
  const actions = useRef(0);

  useEffect(() => {
    let live = true;
    const restoreAction = actions.current;
    const stillNewest = () => live && actions.current === restoreAction;
    void restoreSession(stillNewest).then((restored) => {
      if (stillNewest()) setSession(restored);
      // Overtaken by a sign-in that then failed: the page must still leave the splash screen.
      else if (live) setSession((current) => (current.status === 'loading' ? SIGNED_OUT : current));
    });
    return () => {
      live = false;
    };
  }, []);

  // The pair is saved before the profile is fetched: should that fetch fail, the next start
  // restores the session that the server has already opened.
  const signIn = useCallback(async (verify: () => Promise<LoginResult>) => {
    const { tokens } = await verify();
    await TokenStorage.saveTokens(JSON.stringify(tokens));
    actions.current += 1;
    const me = await fetchProfile(tokens.accessToken);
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
  const logout = useCallback(async () => {
    await TokenStorage.clearTokens();
    actions.current += 1;
    setSession(SIGNED_OUT);
  }, []);

  const accessToken = session.tokens?.accessToken ?? null;
  // Bound once per token; a refusal counts only while its token is still the session's.
  const api = useMemo(
    () => (accessToken === null ? Api : bindApi(accessToken, () => setRefusedToken(accessToken))),
    [accessToken],
  );
  const refused = accessToken !== null && refusedToken === accessToken;

  const value = useMemo<SessionValue>(
    () => ({ ...session, api, refused, loginWithOtp, loginWithEmailOtp, logout }),
    [session, api, refused, loginWithOtp, loginWithEmailOtp, logout],
  );

  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

export function useAuth(): SessionValue {
  const value = useContext(AuthContext);
  if (!value) throw new Error('useAuth must be used within AuthProvider');
  return value;
}
