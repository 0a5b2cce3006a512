import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { useAuth } from '../../core/session/auth';
import type { ApiCatalogue } from '../../core/api/catalogue';
import type { NotificationItem } from '../../core/api/records';
import { useLoad } from '../../core/load/useLoad';
import { useAction } from '../../core/load/useAction';
import { Button, EmptyState, ErrorState, LoadedView, PageHeader } from '../../ui';
import { NotificationCard } from './NotificationCard';
import { isRead, markAllRead, markRead } from './readState';
import { useOlderNotifications } from './useOlderNotifications';
import { useTexts } from '../../i18n/LanguageProvider';
import './notifications.css';
import { RefreshFailedNotice } from '../shared/RefreshFailedNotice';
import { LeftOutNotice } from '../shared/LeftOutNotice';

// The in-app notification centre: the first page of the user's notifications, loaded again on
// live events with the list still shown, and older pages on request. Marking as read changes the
// local list only; the next load brings the server's state.
export function NotificationsScreen() {
  const t = useTexts();
  const { status } = useAuth();
  const { data, loading, error, ...refresh } = useLoad({
    load: (operations) => operations.notifications(),
    remember: 'notifications',
    failureText: t('notifications.loadFailed'),
    live: true,
  });
  // Read marks are laid over the reply they were made on; the next reply replaces them.
  const [marked, setMarked] = useState<{ reply: NotificationItem[] | null; list: NotificationItem[] }>({ reply: null, list: [] });
  const firstPage = marked.reply === data ? marked.list : data ?? [];
  const older = useOlderNotifications();
  const shownFirst = useRef<NotificationItem[]>([]);
  // Before the browser paints, so that a pushed-off card never blinks out.
  useLayoutEffect(() => {
    if (!data) return;
    older.keepPushedOff(shownFirst.current, data);
    shownFirst.current = data;
  }, [data]);
  // Cards already shown among the older ones are shown once, in the first page's part.
  const onFirstPage = new Set(firstPage.map(({ id }) => id));
  const notifications = [...firstPage, ...older.items.filter(({ id }) => !onFirstPage.has(id))];
  const setNotifications = (change: (list: NotificationItem[]) => NotificationItem[]) => {
    setMarked((previous) => ({ reply: data, list: change(previous.reply === data ? previous.list : data ?? []) }));
    older.changeOlder(change);
  };

  // Marking as read shows at once and is corrected by the next load; without the server it would
  // never be, so it is not done then. A mark the server did not take is not said either: the next
  // load shows what it recorded, so the action's own failure text is never shown.
  const marking = useAction({ failureText: t('offline.needsConnection') });
  const mark = (send: (operations: ApiCatalogue) => Promise<void>, change: (list: NotificationItem[]) => NotificationItem[]) => {
    if (status === 'offline') {
      marking.fail(t('offline.needsConnection'));
      return;
    }
    setNotifications(change);
    void marking.run((operations) => send(operations).catch(() => undefined));
  };
  const openCard = (notification: NotificationItem) => {
    if (!isRead(notification)) mark((operations) => operations.markNotificationRead(notification.id), (list) => markRead(list, notification.id));
  };
  const markAll = () => mark((operations) => operations.markAllNotificationsRead(), markAllRead);

  return (
    <div class="screen">
      <PageHeader
        title={t('notifications.title')}
        subtitle={t('notifications.subtitle')}
        actions={
          <Button variant="secondary" onClick={markAll}>
            {t('notifications.markAll')}
          </Button>
        }
      />
      <RefreshFailedNotice loaded={refresh} />
      <LeftOutNotice list={data} text="leftOut.notifications" />
      {marking.error && <ErrorState message={marking.error} />}
      {/* The placeholder only until the first reply: a reload updates the cards in place. */}
      <LoadedView loading={loading && data === null} error={error} isEmpty={notifications.length === 0} empty={<EmptyState title={t('notifications.none')} />}>
        <div class="notification-list">
          {notifications.map((notification) => (
            <NotificationCard
              key={notification.id}
              notification={notification}
              onOpen={() => openCard(notification)}
            />
          ))}
        </div>
        {older.error && <ErrorState message={older.error} />}
        {!older.ended && (
          <div class="notification-more">
            <Button variant="secondary" disabled={older.loading} onClick={older.showOlder}>
              {t('notifications.showOlder')}
            </Button>
          </div>
        )}
      </LoadedView>
    </div>
  );
}
