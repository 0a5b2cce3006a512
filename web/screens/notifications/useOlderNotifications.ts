import { useEffect, useRef, useState } from 'preact/hooks';
import type { NotificationItem } from '../../core/api/records';
import { failureText } from '../../core/api/failure';
import { useAuth } from '../../core/session/auth';
import { t } from '../../i18n/language';

interface OlderState {
  items: NotificationItem[];
  /** The page "Show older" asks for next. */
  next: number;
  /** A page came back empty: there is nothing older. */
  ended: boolean;
  loading: boolean;
  error: string | null;
}

/**
 * The pages after the first, appended one at a time on request until one comes back empty. They
 * are kept while the first page is loaded again, so a live event never takes away what the user
 * scrolled back to.
 */
export function useOlderNotifications() {
  const { api } = useAuth();
  const [older, setOlder] = useState<OlderState>({ items: [], next: 2, ended: false, loading: false, error: null });
  const mounted = useRef(true);
  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );

  const showOlder = async () => {
    if (older.loading || older.ended) return;
    const page = older.next;
    setOlder((previous) => ({ ...previous, loading: true, error: null }));
    try {
      const items = await api.notifications(page);
      if (!mounted.current) return;
      setOlder((previous) => ({
        // A notification that arrived meanwhile shifts the pages by one: skip what is shown already.
        items: [...previous.items, ...items.filter(({ id }) => !previous.items.some((shown) => shown.id === id))],
        next: page + 1,
        ended: items.length === 0,
        loading: false,
        error: null,
      }));
    } catch (failure) {
      if (!mounted.current) return;
      setOlder((previous) => ({ ...previous, loading: false, error: failureText(failure, t('notifications.loadFailed')) }));
    }
  };

  /**
   * Keeps cards that a reload of the first page pushed off it, as the head of the older ones: their
   * page has been read already and is not asked for again. Nothing is kept before any older page is shown.
   */
  const keepPushedOff = (previousFirst: NotificationItem[], first: NotificationItem[]) =>
    setOlder((previous) => {
      if (previous.next === 2) return previous;
      const stays = new Set([...first, ...previous.items].map(({ id }) => id));
      const pushedOff = previousFirst.filter(({ id }) => !stays.has(id));
      return pushedOff.length === 0 ? previous : { ...previous, items: [...pushedOff, ...previous.items] };
    });

  /** Changes the older cards the way a read mark changes the first page. */
  const changeOlder = (change: (list: NotificationItem[]) => NotificationItem[]) =>
    setOlder((previous) => ({ ...previous, items: change(previous.items) }));

  return { ...older, showOlder, keepPushedOff, changeOlder };
}
