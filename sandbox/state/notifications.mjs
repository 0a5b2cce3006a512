// Notifications: the page of a user's notifications and their read marks.
// Methods of SandboxState (state.mjs): `this` is the sandbox's world.
import { notFound } from '../http.mjs';

export const notificationsMethods = {
  notificationsPage(user, query) {
    const mine = this.notifications.filter((n) => n.userId === user.id).sort((a, b) => b.createdAt.localeCompare(a.createdAt));
    const page = Math.max(1, Number(query.get('page')) || 1);
    const pageSize = Math.min(100, Math.max(1, Number(query.get('pageSize')) || 50));
    const items = mine.slice((page - 1) * pageSize, page * pageSize).map(({ userId: _u, ...n }) => n);
    return { items, page, pageSize, total: mine.length, unread: mine.filter((n) => n.status !== 'read').length };
  },

  markRead(user, id) {
    const notification = this.notifications.find((n) => n.id === id && n.userId === user.id);
    if (!notification) throw notFound('Notification not found.');
    notification.status = 'read';
    return undefined;
  },

  markAllRead(user) {
    for (const n of this.notifications) if (n.userId === user.id) n.status = 'read';
    return undefined;
  },
};
