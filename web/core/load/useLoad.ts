import { useEffect, useRef, useState } from 'preact/hooks';
import type { ApiCatalogue } from '../api/catalogue';
import { useAuth } from '../session/auth';
import { accountOf } from '../shared/account';
import { failureKind, failureText } from '../api/failure';
import { LastKnown } from '../shared/lastKnown';
import { useLiveChannel } from '../live/liveChannel';
import { onReloadRequest } from './reloadSignal';

export interface LoadSpec<T> {
  /** Starts the load with the session's operations, whose replies come checked. */
  load: (api: ApiCatalogue) => Promise<T>;
  /**
   * The screen's text for a failure that brings no message of its own. Null makes failures
   * silent: no error is shown, and the data goes back to none so the screen draws its empty view.
   */
  failureText: string | null;
  /** A change of any of these starts a fresh load at once; the session's token always does. */
  keys?: readonly unknown[];
  /** Loads again on every live event. */
  live?: boolean;
  /** False: nothing is loaded; true by default. */
  enabled?: boolean;
  /**
   * Keeps each good reply as the account's last known data under this name. A session without the
   * server (offline) shows it instead of loading, and a load that fails for lack of a connection
   * shows it with the refresh line.
   */
  remember?: string;
}

export interface Loaded<T> {
  /** The newest reply read so far; null before the first one (and after a silent failure). */
  data: T | null;
  /** The message of the last failed load; a load that succeeds takes it away. */
  error: string | null;
  /** When the data shown was loaded; null without data. */
  loadedAt: number | null;
  /** A load failed while data was shown: the data stays, until the next good load. */
  refreshFailed: boolean;
  /** Takes the message away, for screens where the user's next action does. */
  clearError: () => void;
  /** True while a load runs or waits to run. */
  loading: boolean;
  /** Asks for another load; reloads asked for while one runs are coalesced into one. */
  reload: () => void;
}

interface LoadState<T> {
  data: T | null;
  error: string | null;
  loading: boolean;
  loadedAt: number | null;
  refreshFailed: boolean;
}

/**
 * Runs a screen's load, and again when a key, a live event (if asked) or a page-wide reload
 * request calls for it. At most one load runs at a time and at most one more waits: a burst of
 * requests costs two loads, and the last request is always followed by a load whose reply is
 * applied. A change of key abandons the running load: its reply is dropped, as is every reply that
 * arrives after the screen has gone.
 */
export function useLoad<T>(spec: LoadSpec<T>): Loaded<T> {
  const { api, tokens, status: sessionStatus, me } = useAuth();
  const { eventCount } = useLiveChannel();
  const wanted = spec.enabled ?? true;
  // Offline, nothing is asked of the server: the screen shows what was known.
  const offline = sessionStatus === 'offline';
  const enabled = wanted && tokens !== null && !offline;
  const account = accountOf(me?.user);
  const [state, setState] = useState<LoadState<T>>({ data: null, error: null, loading: wanted, loadedAt: null, refreshFailed: false });
  // The newest spec and operations, read when a load starts: a queued load uses the current ones.
  const latest = useRef({ spec, api, enabled, account });
  latest.current = { spec, api, enabled, account };
  const run = useRef({ generation: 0, running: false, waiting: false, mounted: true });

  const start = (generation: number) => {
    const { spec: current, api: operations, account: owner } = latest.current;
    run.current.running = true;
    setState((previous) => (previous.loading ? previous : { ...previous, loading: true }));
    const settle = (apply: (previous: LoadState<T>) => LoadState<T>) => {
      const status = run.current;
      if (!status.mounted || generation !== status.generation) return;
      status.running = false;
      const again = status.waiting;
      status.waiting = false;
      setState((previous) => ({ ...apply(previous), loading: again }));
      if (again) start(generation);
    };
    // Started at once, so that the requests leave in the same task as the change that asked for them.
    let reply: Promise<T>;
    try {
      reply = current.load(operations);
    } catch (failure) {
      reply = Promise.reject(failure);
    }
    const fail = (failure: unknown) =>
      settle((previous) => {
        // A refresh that fails keeps what is shown, and says so above it.
        if (previous.data !== null) return { ...previous, refreshFailed: true };
        // Without a connection, the last good reply of this load stands in, with the same line.
        const known = current.remember && owner && failureKind(failure) === 'unreachable' ? LastKnown.read<T>(owner, current.remember) : null;
        if (known) return { ...previous, data: known.data, loadedAt: known.loadedAt, error: null, refreshFailed: true };
        return current.failureText === null
          ? { ...previous, data: null, loadedAt: null }
          : { ...previous, error: failureText(failure, current.failureText) };
      });
    // Data that loaded fine is never shown under the message of an earlier failure.
    reply.then((data) => {
      const loadedAt = Date.now();
      if (current.remember && owner) LastKnown.write(owner, current.remember, data, loadedAt);
      settle((previous) => ({ ...previous, data, error: null, loadedAt, refreshFailed: false }));
    }, fail);
  };

  const reload = () => {
    const status = run.current;
    if (!status.mounted || !latest.current.enabled) return;
    if (status.running) status.waiting = true;
    else start(status.generation);
  };

  useEffect(() => {
    const status = run.current;
    status.mounted = true;
    return () => {
      status.mounted = false;
    };
  }, []);

  // A new key asks for other data: what was loaded for the old one is not shown meanwhile, and a
  // reply still on its way for it is dropped.
  // Offline, the account's last known data stands in for the load; leaving offline keeps it shown
  // until the first fresh reply replaces it.
  const shownOffline = useRef(false);
  useEffect(() => {
    const status = run.current;
    status.generation += 1;
    status.running = false;
    status.waiting = false;
    if (offline) {
      const known = spec.remember && account ? LastKnown.read<T>(account, spec.remember) : null;
      shownOffline.current = true;
      setState({ data: known?.data ?? null, error: null, loading: false, loadedAt: known?.loadedAt ?? null, refreshFailed: false });
      return;
    }
    if (status.generation > 1 && !shownOffline.current) {
      setState((previous) => ({ ...previous, data: null, loadedAt: null, refreshFailed: false, loading: enabled }));
    }
    shownOffline.current = false;
    if (enabled) start(status.generation);
  }, [enabled, api, offline, spec.remember, ...(spec.keys ?? [])]);

  // The counter's value at mount is no event; each later value is one.
  const seenEventCount = useRef(eventCount);
  useEffect(() => {
    if (!spec.live || eventCount === seenEventCount.current) return;
    seenEventCount.current = eventCount;
    reload();
  }, [eventCount, spec.live]);

  useEffect(() => onReloadRequest(reload), []);

  const clearError = () => setState((previous) => (previous.error === null ? previous : { ...previous, error: null }));

  return { ...state, reload, clearError };
}
