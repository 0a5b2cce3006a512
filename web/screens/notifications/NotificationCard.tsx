import type { NotificationItem } from '../../core/api/records';
import { Badge, formatDateTime } from '../../ui';
import { isRead } from './readState';
import { codeLabel } from '../../i18n/codeLabels';

// One notification: its title as a heading, its state in words, its body and its time, each its
// own part for a screen reader (a card that is one button reads as one run-on string). The title
// is the card's control for the keyboard; a click anywhere on the card opens it as well.
export function NotificationCard({ notification, onOpen }: { notification: NotificationItem; onOpen: () => void }) {
  const read = isRead(notification);
  return (
    <article class={`card card-clickable notification-card${read ? ' notification-read' : ''}`} onClick={onOpen}>
      <div class="notification-top">
        <h2 class="notification-title">
          {/* Its click reaches the card's handler. */}
          <button type="button" class="notification-open">
            {notification.title}
          </button>
        </h2>
        <Badge tone={read ? 'muted' : 'accent'}>{codeLabel('notificationStatus', notification.status)}</Badge>
      </div>
      <p class="text-sm text-muted">{notification.body}</p>
      <p class="notification-time text-xs text-muted">
        <time dateTime={notification.createdAt}>{formatDateTime(notification.createdAt)}</time>
      </p>
    </article>
  );
}
