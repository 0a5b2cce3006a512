// A page-wide request to load the current screen's data again (a keyboard shortcut, say). Every
// loading hook listens while it is mounted; asking costs nothing when none is.
type Listener = () => void;

const listeners = new Set<Listener>();

/** Asks every mounted load to run again. */
export function requestReload(): void {
  for (const listener of [...listeners]) listener();
}

/** Calls `listener` on each request until the returned function is called. */
export function onReloadRequest(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
