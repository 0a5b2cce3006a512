// The newest good reply of each screen's load, kept per account in the engine's local storage, so
// that a start without a network can still show what was known. Each entry carries the time it
// was loaded. The whole store is bounded; the oldest entries go first, and a write the storage
// refuses is dropped without a word: nothing a screen shows ever depends on it.
const PREFIX = 'velmora.lastKnown.';

// Counted in characters of key and value, the unit the engines' storage quotas are kept in.
export const LAST_KNOWN_BOUND = 2 * 1024 * 1024;

export interface LastKnownEntry<T> {
  data: T;
  /** Milliseconds since the epoch. */
  loadedAt: number;
}

// The account is encoded, so that no account's prefix is another's ("a" and "a/b").
const accountPrefix = (account: string) => `${PREFIX}${encodeURIComponent(account)}/`;
const keyOf = (account: string, name: string) => accountPrefix(account) + name;

function storage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

function readEntry(text: string | null): LastKnownEntry<unknown> | null {
  if (text === null) return null;
  try {
    const parsed: unknown = JSON.parse(text);
    if (typeof parsed !== 'object' || parsed === null) return null;
    const { data, loadedAt } = parsed as Partial<LastKnownEntry<unknown>>;
    return typeof loadedAt === 'number' && Number.isFinite(loadedAt) && data !== undefined ? { data, loadedAt } : null;
  } catch {
    return null;
  }
}

// Every entry of every account, with its size; an unreadable one counts as the oldest.
function allEntries(store: Storage): { key: string; size: number; loadedAt: number }[] {
  const entries = [];
  for (let index = 0; index < store.length; index += 1) {
    const key = store.key(index);
    if (key === null || !key.startsWith(PREFIX)) continue;
    const text = store.getItem(key) ?? '';
    entries.push({ key, size: key.length + text.length, loadedAt: readEntry(text)?.loadedAt ?? 0 });
  }
  return entries.sort((a, b) => a.loadedAt - b.loadedAt);
}

export const LastKnown = {
  read<T>(account: string, name: string): LastKnownEntry<T> | null {
    try {
      return readEntry(storage()?.getItem(keyOf(account, name)) ?? null) as LastKnownEntry<T> | null;
    } catch {
      return null;
    }
  },

  write(account: string, name: string, data: unknown, loadedAt = Date.now()): void {
    const store = storage();
    if (!store) return;
    try {
      const key = keyOf(account, name);
      const text = JSON.stringify({ data, loadedAt });
      const size = key.length + text.length;
      if (size > LAST_KNOWN_BOUND) {
        store.removeItem(key);
        return;
      }
      const others = allEntries(store).filter((entry) => entry.key !== key);
      let total = others.reduce((sum, entry) => sum + entry.size, 0) + size;
      for (const oldest of others) {
        if (total <= LAST_KNOWN_BOUND) break;
        store.removeItem(oldest.key);
        total -= oldest.size;
      }
      try {
        store.setItem(key, text);
      } catch {
        // The engine's own quota is full (other data of the page): make room once, then give up.
        for (const oldest of allEntries(store).filter((entry) => entry.key !== key).slice(0, 3)) store.removeItem(oldest.key);
        store.setItem(key, text);
      }
    } catch {
      // Storage full or unavailable: the screen keeps what it has; the next good load tries again.
    }
  },

  /** The first entry of that name, of any account, whose data passes `matches`, with its account. */
  find<T>(name: string, matches: (data: unknown) => boolean): (LastKnownEntry<T> & { account: string }) | null {
    const store = storage();
    if (!store) return null;
    try {
      for (let index = 0; index < store.length; index += 1) {
        const key = store.key(index);
        if (!key?.startsWith(PREFIX) || !key.endsWith(`/${name}`)) continue;
        const entry = readEntry(store.getItem(key));
        if (entry && matches(entry.data)) {
          const account = decodeURIComponent(key.slice(PREFIX.length, key.indexOf('/', PREFIX.length)));
          return { ...(entry as LastKnownEntry<T>), account };
        }
      }
    } catch {
      // Unreadable storage knows nothing.
    }
    return null;
  },

  /** Takes away every entry of the account (sign-out, "Sign in again", a refused stored pair). */
  forget(account: string): void {
    const store = storage();
    if (!store) return;
    try {
      const prefix = accountPrefix(account);
      const keys = [];
      for (let index = 0; index < store.length; index += 1) {
        const key = store.key(index);
        if (key?.startsWith(prefix)) keys.push(key);
      }
      keys.forEach((key) => store.removeItem(key));
    } catch {
      // Nothing more can be done; the entries are bounded and the next sign-in of another
      // account never reads them.
    }
  },
};
