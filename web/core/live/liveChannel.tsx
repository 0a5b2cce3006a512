import { createContext, type ComponentChildren } from 'preact';
import { useContext, useEffect, useRef, useState } from 'preact/hooks';
import { LIVE_ORIGIN } from '../api/origin';
import { openLiveSocket } from './liveSocket';

export interface LiveValue {
  /** Events received since the channel was created; only ever grows. */
  eventCount: number;
}

export type LiveEventHandler = (event: string, payload: unknown) => void;

export const LiveContext = createContext<LiveValue>({ eventCount: 0 });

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
  // The newest handlers take the next event without touching the connection.
  const handler = useRef(onEvent);
  handler.current = onEvent;
  const connected = useRef(onConnect);
  connected.current = onConnect;

  // The connection depends on the token alone: redraws and new handlers never remake it.
  useEffect(() => {
    if (!token) return undefined;
    const socket = openLiveSocket(origin, token);
    // A connection back means the server is reachable again: reports waiting to be sent can go.
    socket.on('connect', () => connected.current?.());
    socket.onAny((event: string, ...args: unknown[]) => {
      // The payload is the first argument; an acknowledgement callback is never called.
      const payload = typeof args[0] === 'function' ? undefined : args[0];
      setEventCount((count) => count + 1);
      handler.current?.(event, payload);
    });
    return () => {
      socket.offAny();
      socket.off('connect');
      socket.disconnect();
    };
  }, [token, origin]);

  return <LiveContext.Provider value={{ eventCount }}>{children}</LiveContext.Provider>;
}
