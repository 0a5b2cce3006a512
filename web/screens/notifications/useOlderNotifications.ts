import { useLayoutEffect, useState } from 'preact/hooks';
import type { NotificationItem } from '../../core/api/records';
import { useLoad } from '../../core/load/useLoad';
import { useAuth } from '../../core/session/auth';
import { t } from '../../i18n/language';

interface OlderState {
  items: NotificationItem[];
  /** The newest page appended; 1 (the screen's own first page) while none is. */
  received: number;
  /** A page came back empty: there is nothing older. */
  ended: boolean;
}

/**
 * The pages after the first, appended one at a time on request until one comes back empty. They
 * are kept while the first page is loaded again, so a live event never takes away what the user
 * scrolled back to.
 */
export function useOlderNotifications() {
  const { status } = useAuth();
  // The page asked for last; the load follows it, and drops a reply that arrives after the screen has gone.
  const [asked, setAsked] = useState(1);
  const page = useLoad({
    load: (operations) => operations.notifications(asked),
    failureText: t('notifications.loadFailed'),
    keys: [asked],
    enabled: asked > 1,
  });
  const [older, setOlder] = useState<OlderState>({ items: [], received: 1, ended: false });
  // Without the server no page can come: a press says so, until the next press.
  const [offlinePress, setOfflinePress] = useState(false);

  // Before the browser paints, as the first page's cards are drawn.
  useLayoutEffect(() => {
    const items = page.data;
    if (!items) return;
    setOlder((previous) => ({
      // A notification that arrived meanwhile shifts the pages by one: skip what is shown already.
      items: [...previous.items, ...items.filter(({ id }) => !previous.items.some((shown) => shown.id === id))],
      received: asked,
      ended: items.length === 0,
    }));
  }, [page.data]);

  // From the press until the page or its failure is in.
  const loading = asked > older.received && page.error === null;

  const showOlder = () => {
    if (loading || older.ended) return;
    setOfflinePress(status === 'offline');
    if (status === 'offline') return;
    // A page that failed is asked for again, without its message meanwhile.
    if (page.error !== null) {
      page.clearError();
      page.reload();
    } else {
      setAsked(older.received + 1);
    }
  };

  /**
   * Keeps cards that a reload of the first page pushed off it, as the head of the older ones: their
   * page has been read already and is not asked for again. Nothing is kept before any older page is shown.
   */
  const keepPushedOff = (previousFirst: NotificationItem[], first: NotificationItem[]) =>
    setOlder((previous) => {
      if (previous.received === 1) return previous;
      const stays = new Set([...first, ...previous.items].map(({ id }) => id));
      const pushedOff = previousFirst.filter(({ id }) => !stays.has(id));
      return pushedOff.length === 0 ? previous : { ...previous, items: [...pushedOff, ...previous.items] };
    });

  /** Changes the older cards the way a read mark changes the first page. */
  const changeOlder = (change: (list: NotificationItem[]) => NotificationItem[]) =>
    setOlder((previous) => ({ ...previous, items: change(previous.items) }));

  const error = offlinePress ? t('offline.needsConnection') : page.error;
  return { items: older.items, ended: older.ended, loading, error, showOlder, keepPushedOff, changeOlder };
}
