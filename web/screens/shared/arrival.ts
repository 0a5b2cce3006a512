import type { Location } from 'react-router-dom';
import { paths } from './paths';

// What a navigation carries in its state for the screen it opens: whether the screen's heading
// takes the focus when it appears (after signing in, after a report), and, for the sign-in screen,
// the location the guard turned the user away from.

/** The state of a navigation whose screen takes the focus at its heading. */
export const arrivalState = { focusHeading: true } as const;

export function arrivesAtHeading(state: unknown): boolean {
  return typeof state === 'object' && state !== null && (state as { focusHeading?: unknown }).focusHeading === true;
}

/** The state of the guard's way to the sign-in screen from a location the user asked for. */
export function turnedAwayState(location: Pick<Location, 'pathname' | 'search'>): { from: string } {
  return { from: location.pathname + location.search };
}

/** Where signing in leads: the location the guard turned the user away from, when there was one. */
export function signInTarget(state: unknown): string | null {
  const from = typeof state === 'object' && state !== null ? (state as { from?: unknown }).from : undefined;
  // Only a location of the page itself, never the sign-in screen again.
  return typeof from === 'string' && from.startsWith('/') && !from.startsWith('//') && from !== paths.signIn ? from : null;
}

/**
 * Focuses the first heading of the container once it is there (a screen may draw it only after
 * its load), and stops watching when the returned function is called.
 */
export function focusHeadingWhenShown(container: HTMLElement): () => void {
  const tryFocus = (): boolean => {
    const heading = container.querySelector<HTMLElement>('h1');
    if (!heading) return false;
    // Focusable from the script only, not a stop of the Tab order.
    if (!heading.hasAttribute('tabindex')) heading.tabIndex = -1;
    heading.focus();
    return true;
  };
  if (tryFocus()) return () => {};
  const observer = new MutationObserver(() => {
    if (tryFocus()) observer.disconnect();
  });
  observer.observe(container, { childList: true, subtree: true });
  return () => observer.disconnect();
}
