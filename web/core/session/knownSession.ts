import type { Profile } from '../api/records';
import { readProfile } from '../api/shapes';
import { LastKnown } from '../shared/lastKnown';
import { accountOf } from '../shared/account';

// The last known profile of each account, with a digest of the access token it was loaded with:
// the digest ties a stored pair to its account at the next start without putting the token itself
// into local storage.
const PROFILE = 'profile';

interface KnownProfile {
  me: Profile;
  pair: string;
}

async function digestOf(accessToken: string): Promise<string | null> {
  try {
    const bytes = new Uint8Array(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(accessToken)));
    return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
  } catch {
    // No digest where the engine offers none: the start without a network is not offered then.
    return null;
  }
}

/** Keeps the profile as the account's last known one, tied to the pair it was loaded with. */
export async function rememberProfile(me: Profile, accessToken: string): Promise<void> {
  const account = accountOf(me.user);
  const pair = await digestOf(accessToken);
  if (account && pair) LastKnown.write(account, PROFILE, { me, pair } satisfies KnownProfile);
}

/** The last known profile loaded with this access token, its account and when it was loaded. */
export async function knownProfile(accessToken: string): Promise<{ me: Profile; account: string; loadedAt: number } | null> {
  const pair = await digestOf(accessToken);
  if (!pair) return null;
  const entry = LastKnown.find<KnownProfile>(PROFILE, (data) => typeof data === 'object' && data !== null && (data as KnownProfile).pair === pair);
  if (!entry) return null;
  // Read back as the server's reply is read: a kept profile that cannot be read is none.
  try {
    return { me: readProfile(entry.data.me), account: entry.account, loadedAt: entry.loadedAt };
  } catch {
    return null;
  }
}
