// Stands in for the operation catalogue in the session store's tests: the sign-in calls are mocks,
// and a session's profile call is the same `me` mock, given the token it was bound to. Their
// replies are checked as the catalogue checks them. The test reports a 401 for a session through
// `reportRefusal`, as the bound transport would.
import { vi } from 'vitest';
import { readLoginResult, readProfile } from '../core/api/shapes';

export const sessionMocks = { me: vi.fn(), verifyOtp: vi.fn(), verifyEmailOtp: vi.fn() };

export const Api = {
  verifyOtp: (...args: unknown[]) => Promise.resolve(sessionMocks.verifyOtp(...args)).then(readLoginResult),
  verifyEmailOtp: (...args: unknown[]) => Promise.resolve(sessionMocks.verifyEmailOtp(...args)).then(readLoginResult),
};

export const bindApi = (token: string, onRefused: () => void) => ({
  me: () => Promise.resolve(sessionMocks.me(token)).then(readProfile),
  reportRefusal: onRefused,
});
