import type { User } from '../api/records';

// What the session, the loads and the outbox share, kept apart from all three so that each of
// them may use it.

/** The account a profile belongs to: the server's key, else the phone number, else the address. */
export function accountOf(user: User | null | undefined): string | null {
  for (const key of [user?.id, user?.phone, user?.email]) {
    if (typeof key === 'string' && key !== '') return key;
  }
  return null;
}
