import { createContext, type ComponentChildren } from 'preact';
import { useContext, useEffect, useRef, useState } from 'preact/hooks';
import { LIVE_ORIGIN } from '../api/origin';
import type { LiveEvent } from '../api/records';
import { readLiveEvent } from '../api/shapes';
import { openLiveSocket } from './liveSocket';
import { watchLiveStatus, type LiveStatus } from './liveStatus';

export interface LiveValue {
  /**
   * Events received since the channel was created; only ever grows. An event after a quiet spell
   * counts at once; the events of a burst are added together, at most every 500 ms.
   */
  eventCount: number;
  /** Whether live updates flow; "offline" without a session. */
  status: LiveStatus;
  /** When the channel last stopped being live (or started trying); null while live. */
  downSince: number | null;
}

export type LiveEventHandler = (event: string, payload: LiveEvent) => void;

// A busy channel brings tens of events a second: the counter that redraws and reloads the screens
// moves at once for an event after a quiet spell, and at most this often while events keep coming.
export const LIVE_COUNT_INTERVAL_MS = 500;

export const LiveContext = createContext<LiveValue>({ eventCount: 0, status: 'offline', downSince: null });

export function useLiveChannel(): LiveValue {
  return useContext(LiveContext);
}

interface LiveChannelProps {
  /** The session's access token; null when nobody is signed in. */
  token: string | null;
  onEvent?: LiveEventHandler;
  /** Called each time the connection opens, the first time and after every reconnection. */
  onConnect?: () => void;
  /** The live server; the build's origin unless a test points elsewhere. */
  origin?: string;
  children?: ComponentChildren;
}

export function LiveChannel({ token, onEvent, onConnect, origin = LIVE_ORIGIN, children }: LiveChannelProps) {
  const [eventCount, setEventCount] = useState(0);
  const [state, setState] = useState<{ status: LiveStatus; downSince: number | null }>({ status: 'offline', downSince: null });
  // The newest handlers take the next event without touching the connection.
  const handler = useRef(onEvent);
  handler.current = onEvent;
  const connected = useRef(onConnect);
  connected.current = onConnect;

  // The connection depends on the token alone: redraws and new handlers never remake it.
  useEffect(() => {
    if (!token) return undefined;
    const socket = openLiveSocket(origin, token);
    const stopWatching = watchLiveStatus(socket, (status) =>
      setState((previous) => ({
        status,
        // Down since the first moment it was not live; a change between two kinds of down keeps that time.
        downSince: status === 'live' ? null : previous.status === 'live' || previous.downSince === null ? Date.now() : previous.downSince,
      })),
    );
    // A connection back means the server is reachable again: reports waiting to be sent can go.
    socket.on('connect', () => connected.current?.());
    // Events not yet counted, and the timer that counts them at the end of the interval.
    let uncounted = 0;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const count = () => {
      const events = uncounted;
      uncounted = 0;
      timer = events === 0 ? null : setTimeout(count, LIVE_COUNT_INTERVAL_MS);
      if (events > 0) setEventCount((counted) => counted + events);
    };
    socket.onAny((event: string, ...args: unknown[]) => {
      // The payload is the first argument, read as every reply is; an acknowledgement callback is
      // never called.
      const payload = readLiveEvent(typeof args[0] === 'function' ? undefined : args[0]);
      uncounted += 1;
      if (timer === null) count();
      handler.current?.(event, payload);
    });
    return () => {
      if (timer !== null) clearTimeout(timer);
      stopWatching();
      setState({ status: 'offline', downSince: null });
      socket.offAny();
      socket.off('connect');
      socket.disconnect();
    };
  }, [token, origin]);

  return <LiveContext.Provider value={{ eventCount, ...state }}>{children}</LiveContext.Provider>;
}
