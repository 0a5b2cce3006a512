import { useEffect, useRef, useState } from 'preact/hooks';
import { Api } from '../../core/api';
import { useAuth } from '../../core/auth';
import { failureMessage } from '../../core/failure';
import { useLiveChannel } from '../../core/liveChannel';
import type { NotificationItem } from '../../core/records';
import { Button, EmptyState, ErrorState, LoadingState, PageHeader } from '../../ui';
import { readItems } from '../replyShape';
import { NotificationCard } from './NotificationCard';
import { isRead, markAllRead, markRead } from './readState';
import './notifications.css';

const LOAD_FALLBACK = 'Failed to load notifications';
// What a card shows; a reply lacking it is a failed load, shown with its message.
const NOTIFICATION_SHAPE = { id: 'text', title: 'text', body: 'text', status: 'text', createdAt: 'text' } as const;

// The in-app notification centre: the first page of the user's notifications, loaded again on
// every live event. Marking as read changes the local list only; the next load brings the server's state.
export function NotificationsScreen() {
  const { tokens } = useAuth();
  const { bump } = useLiveChannel();
  const token = tokens?.accessToken ?? null;
  const [notifications, setNotifications] = useState<NotificationItem[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState('');
  // Live events can start a load while another is under way. Each load is numbered: a reply older
  // than the one already shown is dropped, and the placeholder stays until the newest load ends.
  const started = useRef(0);
  const applied = useRef(0);
  const mounted = useRef(true);
  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );

  useEffect(() => {
    if (!token) return;
    const load = ++started.current;
    setLoading(true);
    const settle = (apply: () => void) => {
      if (!mounted.current) return;
      if (load > applied.current) {
        applied.current = load;
        apply();
      }
      if (load === started.current) setLoading(false);
    };
    const fail = (failure: unknown) =>
      settle(() => {
        // A failure without a message shows nothing and leaves an earlier error in place.
        const message = failureMessage(failure, LOAD_FALLBACK);
        if (message) setError(message);
      });
    // The reply is read in the same step it arrives, so a sound reply settles as soon as it lands.
    Api.notifications(token).then((page) => {
      let items: NotificationItem[];
      try {
        items = readItems<NotificationItem>(page, NOTIFICATION_SHAPE);
      } catch (failure) {
        fail(failure);
        return;
      }
      settle(() => setNotifications(items));
    }, fail);
  }, [token, bump]);

  const openCard = async (notification: NotificationItem) => {
    if (!token || isRead(notification)) return;
    try {
      await Api.markNotificationRead(token, notification.id);
    } catch {
      // Shown as read all the same; the next load tells whether the server recorded it.
    }
    if (mounted.current) setNotifications((list) => markRead(list, notification.id));
  };

  const markAll = async () => {
    if (!token) return;
    try {
      await Api.markAllNotificationsRead(token);
    } catch {
      // As for a single card: the local list shows them read, the next load corrects it.
    }
    if (mounted.current) setNotifications(markAllRead);
  };

  return (
    <div class="screen">
      <PageHeader
        title="Notifications"
        subtitle="In-app notification centre (live)"
        actions={
          <Button variant="secondary" onClick={() => void markAll()}>
            Mark all read
          </Button>
        }
      />
      {loading ? (
        <LoadingState />
      ) : error ? (
        <ErrorState message={error} />
      ) : notifications.length === 0 ? (
        <EmptyState title="No notifications" />
      ) : (
        <div class="notification-list">
          {notifications.map((notification) => (
            <NotificationCard
              key={notification.id}
              notification={notification}
              onOpen={() => void openCard(notification)}
            />
          ))}
        </div>
      )}
    </div>
  );
}
