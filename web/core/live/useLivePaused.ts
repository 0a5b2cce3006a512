import { useEffect, useState } from 'preact/hooks';
import { useLiveChannel } from './liveChannel';

// Longer than a server restart or a short network hiccup, which reconnect without anyone noticing.
export const LIVE_PAUSE_MS = 30_000;

/** True once the live channel has been down for more than 30 s, until it is live again. */
export function useLivePaused(): boolean {
  const { status, downSince } = useLiveChannel();
  // Redraws the screen when the 30 s run out.
  const [, setTicks] = useState(0);
  const down = status !== 'live' && downSince !== null;
  const pausedAt = down ? downSince + LIVE_PAUSE_MS : null;
  useEffect(() => {
    if (pausedAt === null) return undefined;
    const wait = pausedAt - Date.now();
    if (wait < 0) return undefined;
    const timer = setTimeout(() => setTicks((ticks) => ticks + 1), wait + 1);
    return () => clearTimeout(timer);
  }, [pausedAt]);
  return pausedAt !== null && Date.now() > pausedAt;
}
