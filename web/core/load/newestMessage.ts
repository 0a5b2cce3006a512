import { useRef } from 'preact/hooks';

/**
 * Of the messages a screen may show (a load's, an action's), the one that appeared last; null when
 * none is shown. A message counts as new when its text changes.
 */
export function useNewestMessage(...messages: (string | null)[]): string | null {
  const seen = useRef<{ message: string | null; order: number }[]>([]);
  const clock = useRef(0);
  messages.forEach((message, source) => {
    const known = seen.current[source];
    if (known === undefined || known.message !== message) seen.current[source] = { message, order: (clock.current += 1) };
  });
  let newest: { message: string | null; order: number } | null = null;
  for (const entry of seen.current) {
    if (entry.message !== null && (newest === null || entry.order > newest.order)) newest = entry;
  }
  return newest?.message ?? null;
}
