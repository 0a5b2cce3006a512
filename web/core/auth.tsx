import { createContext, type ComponentChildren } from 'preact';
import { useCallback, useContext, useEffect, useMemo, useState } from 'preact/hooks';
import { Api } from './api';
import { ApiError } from './apiClient';
import type { OtpPurpose, Profile, TokenPair, LoginResult } from './records';
import { TokenStorage } from './tokenStorage';

export type SessionStatus = 'loading' | 'unauthenticated' | 'authenticated';

export interface SessionValue {
  status: SessionStatus;
  me: Profile | null;
  tokens: TokenPair | null;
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

// Only a refusal by the server (4xx) proves the stored token worthless. A network failure, a 5xx or
// an unreadable reply says nothing about the token, so the pair is kept for the next start.
function serverRefusedToken(error: unknown): boolean {
  return error instanceof ApiError && error.status >= 400 && error.status <= 499;
}

async function restoreSession(): Promise<SessionState> {
  let text: string | null;
  try {
    text = await TokenStorage.loadTokens();
  } catch {
    await forgetStoredPair();
    return SIGNED_OUT;
  }
  if (!text) return SIGNED_OUT;
  const tokens = parseStoredPair(text);
  if (!tokens) {
    await forgetStoredPair();
    return SIGNED_OUT;
  }
  try {
    const me = await Api.me(tokens.accessToken);
    return { status: 'authenticated', me, tokens };
  } catch (error) {
    if (serverRefusedToken(error)) await forgetStoredPair();
    return SIGNED_OUT;
  }
}

export function AuthProvider({ children }: { children?: ComponentChildren }) {
  const [session, setSession] = useState<SessionState>(LOADING);

  useEffect(() => {
    let live = true;
    void restoreSession().then((restored) => {
      if (live) setSession(restored);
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
    const me = await Api.me(tokens.accessToken);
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
    setSession(SIGNED_OUT);
  }, []);

  const value = useMemo<SessionValue>(
    () => ({ ...session, loginWithOtp, loginWithEmailOtp, logout }),
    [session, loginWithOtp, loginWithEmailOtp, logout],
  );

  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

export function useAuth(): SessionValue {
  const value = useContext(AuthContext);
  if (!value) throw new Error('useAuth must be used within AuthProvider');
  return value;
}
