// Stands in for the operation catalogue in the session store's tests: the sign-in calls are mocks,
// and a session's profile call is the same `me` mock, given the token it was bound to. The test
// reports a 401 for a session through `reportRefusal`, as the bound transport would.
import { vi } from 'vitest';

export const Api = { me: vi.fn(), verifyOtp: vi.fn(), verifyEmailOtp: vi.fn() };

export const bindApi = (token: string, onRefused: () => void) => ({
  me: () => Api.me(token),
  reportRefusal: onRefused,
});
