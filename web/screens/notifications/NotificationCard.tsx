import type { NotificationItem } from '../../core/api/records';
import { Badge, Card, formatDateTime } from '../../ui';
import { isRead } from './readState';
import { codeLabel } from '../../i18n/codeLabels';

// One notification: title and status on top, body and time under it; dimmed once read.
export function NotificationCard({ notification, onOpen }: { notification: NotificationItem; onOpen: () => void }) {
  const read = isRead(notification);
  return (
    <Card class={read ? 'notification-card notification-read' : 'notification-card'} onClick={onOpen}>
      <div class="notification-top">
        <span class="notification-title">{notification.title}</span>
        <Badge tone={read ? 'muted' : 'accent'}>{codeLabel('notificationStatus', notification.status)}</Badge>
      </div>
      <p class="text-sm text-muted">{notification.body}</p>
      <p class="notification-time text-xs text-muted">{formatDateTime(notification.createdAt)}</p>
    </Card>
  );
}
