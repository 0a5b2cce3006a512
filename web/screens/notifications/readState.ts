import type { NotificationItem } from '../../core/api/records';

// "read" is the one status value the page interprets; any other counts as not read.
export const READ = 'read';

export const isRead = (notification: NotificationItem): boolean => notification.status === READ;

export function markRead(list: NotificationItem[], id: string): NotificationItem[] {
  return list.map((notification) => (notification.id === id ? { ...notification, status: READ } : notification));
}

export function markAllRead(list: NotificationItem[]): NotificationItem[] {
  return list.map((notification) => ({ ...notification, status: READ }));
}
