import { useState } from 'preact/hooks';
import { useAuth } from '../../core/session/auth';
import type { NotificationItem } from '../../core/api/records';
import { useLoad } from '../../core/load/useLoad';
import { Button, EmptyState, LoadedView, PageHeader } from '../../ui';
import { NotificationCard } from './NotificationCard';
import { isRead, markAllRead, markRead } from './readState';
import { useTexts } from '../../i18n/LanguageProvider';
import './notifications.css';


// The in-app notification centre: the first page of the user's notifications, loaded again on
// every live event. Marking as read changes the local list only; the next load brings the server's state.
export function NotificationsScreen() {
  const t = useTexts();
  const { api } = useAuth();
  const { data, loading, error } = useLoad({
    load: (operations) => operations.notifications(),
    failureText: t('notifications.loadFailed'),
    live: true,
  });
  // Read marks are laid over the reply they were made on; the next reply replaces them.
  const [marked, setMarked] = useState<{ reply: NotificationItem[] | null; list: NotificationItem[] }>({ reply: null, list: [] });
  const notifications = marked.reply === data ? marked.list : data ?? [];
  const setNotifications = (change: (list: NotificationItem[]) => NotificationItem[]) =>
    setMarked((previous) => ({ reply: data, list: change(previous.reply === data ? previous.list : data ?? []) }));

  const openCard = async (notification: NotificationItem) => {
    if (isRead(notification)) return;
    try {
      await api.markNotificationRead(notification.id);
    } catch {
      // Shown as read all the same; the next load tells whether the server recorded it.
    }
    setNotifications((list) => markRead(list, notification.id));
  };

  const markAll = async () => {
    try {
      await api.markAllNotificationsRead();
    } catch {
      // As for a single card: the local list shows them read, the next load corrects it.
    }
    setNotifications(markAllRead);
  };

  return (
    <div class="screen">
      <PageHeader
        title={t('notifications.title')}
        subtitle={t('notifications.subtitle')}
        actions={
          <Button variant="secondary" onClick={() => void markAll()}>
            {t('notifications.markAll')}
          </Button>
        }
      />
      <LoadedView loading={loading} error={error} isEmpty={notifications.length === 0} empty={<EmptyState title={t('notifications.none')} />}>
        <div class="notification-list">
          {notifications.map((notification) => (
            <NotificationCard
              key={notification.id}
              notification={notification}
              onOpen={() => void openCard(notification)}
            />
          ))}
        </div>
      </LoadedView>
    </div>
  );
}
