// Every window of the same profile shares the outbox in local storage. A change to it is a read,
// then a write: two windows doing that at once would each undo the other's change. The engine's
// Web Locks interface makes them take turns. An engine without it, or one that refuses the lock
// itself, runs the work unguarded rather than not at all.
export async function exclusively<T>(name: string, run: () => T | Promise<T>): Promise<T> {
  const locks = typeof navigator === 'undefined' ? undefined : navigator.locks;
  if (!locks) return run();
  let started = false;
  try {
    return (await locks.request(name, () => {
      started = true;
      return run();
    })) as T;
  } catch (error) {
    if (started) throw error;
    return run();
  }
}
