import { HostBridge, isInsideHost } from './hostBridge';

// Permission is looked up for every alert and asked for only when an alert is due, never at start.

export interface DesktopAlertOptions {
  /** A later notification with the same tag replaces this one. */
  tag?: string;
  /** Stays on screen until the person acts on it. */
  requireInteraction?: boolean;
  /** Called when the person clicks the notification. */
  onClick?: () => void;
}

type NotificationInterface = typeof Notification;

function show(Engine: NotificationInterface, title: string, body: string, { tag, requireInteraction, onClick }: DesktopAlertOptions) {
  // A replacement with the same tag alerts again: a newer word about an incident must not pass unseen.
  const options: NotificationOptions & { renotify?: boolean } = { body, requireInteraction: requireInteraction === true };
  if (tag) Object.assign(options, { tag, renotify: true });
  const notification = new Engine(title, options);
  if (onClick) {
    notification.onclick = () => {
      notification.close?.();
      onClick();
    };
  }
}

async function notifyInsideHost(title: string, body: string, options: DesktopAlertOptions): Promise<void> {
  // The host's page script stands behind window.Notification and hands it to the desktop.
  const HostNotification = window.Notification;
  let granted: boolean;
  if (HostNotification && HostNotification.permission !== 'default') {
    granted = HostNotification.permission === 'granted';
  } else {
    granted = (await HostBridge.invoke<boolean | null>('plugin:notification|is_permission_granted', {})) === true;
  }
  if (!granted) granted = (await HostNotification.requestPermission()) === 'granted';
  if (granted) show(HostNotification, title, body, options);
}

async function notifyInBrowser(title: string, body: string, options: DesktopAlertOptions): Promise<void> {
  const BrowserNotification = typeof window !== 'undefined' ? window.Notification : undefined;
  if (typeof BrowserNotification !== 'function') return;
  if (BrowserNotification.permission === 'denied') return;
  if (BrowserNotification.permission !== 'granted' && (await BrowserNotification.requestPermission()) !== 'granted') return;
  show(BrowserNotification, title, body, options);
}

export const DesktopNotifier = {
  /** Shows one desktop notification when permission is or becomes granted; never fails. */
  async notify(title: string, body: string, options: DesktopAlertOptions = {}): Promise<void> {
    try {
      await (isInsideHost() ? notifyInsideHost(title, body, options) : notifyInBrowser(title, body, options));
    } catch {
      // A missing or refusing notification service must not disturb the page.
    }
  },
};
