import { useEffect, useRef, useState } from 'preact/hooks';
import type { ApiCatalogue } from '../api/catalogue';
import { useAuth } from '../session/auth';
import { failureText } from '../api/failure';

export interface ActionSpec {
  /** The screen's text for a failure that brings no message of its own. */
  failureText: string;
}

export interface Action {
  /**
   * Runs a write with the session's operations. `then` gets the reply only while the screen is
   * still there and no newer action has started; a failure becomes the action's message on the
   * same terms. Resolves once the write has settled, whatever its outcome.
   */
  run: <T>(perform: (api: ApiCatalogue) => Promise<T>, then?: (reply: T) => void) => Promise<void>;
  /** True from the start of an action until the newest one has settled. */
  busy: boolean;
  /** The message of the newest action's failure; the next action takes it away. */
  error: string | null;
  /** Shows a message of the screen's own as the action's outcome (a form that is not filled in). */
  fail: (message: string) => void;
  /** Takes the message away. */
  clearError: () => void;
  /** Drops the action on its way (the user has moved on): its reply and failure are never shown. */
  drop: () => void;
}

interface ActionState {
  busy: boolean;
  error: string | null;
}

/**
 * The twin of `useLoad` for writes: owns busy state, the action's message and the order of
 * replies, so a screen only says what to send and what to do with the answer.
 */
export function useAction(spec: ActionSpec): Action {
  const { api } = useAuth();
  const [state, setState] = useState<ActionState>({ busy: false, error: null });
  const latest = useRef({ api, spec });
  latest.current = { api, spec };
  const status = useRef({ generation: 0, mounted: true });

  useEffect(() => {
    const current = status.current;
    current.mounted = true;
    return () => {
      current.mounted = false;
    };
  }, []);

  const run = async <T,>(perform: (operations: ApiCatalogue) => Promise<T>, then?: (reply: T) => void) => {
    const generation = ++status.current.generation;
    const { api: operations, spec: current } = latest.current;
    const isNewest = () => status.current.mounted && generation === status.current.generation;
    setState({ busy: true, error: null });
    let reply: T;
    try {
      reply = await perform(operations);
    } catch (failure) {
      if (isNewest()) setState({ busy: false, error: failureText(failure, current.failureText) });
      return;
    }
    if (!isNewest()) return;
    setState({ busy: false, error: null });
    then?.(reply);
  };

  const fail = (message: string) => {
    // A message of the screen's own ends whatever action was still on its way.
    status.current.generation += 1;
    setState({ busy: false, error: message });
  };

  const drop = () => {
    status.current.generation += 1;
    setState((previous) => (previous.busy ? { ...previous, busy: false } : previous));
  };

  const clearError = () => setState((previous) => (previous.error === null ? previous : { ...previous, error: null }));

  return { ...state, run, fail, clearError, drop };
}
