import { HostBridge, isInsideHost } from './hostBridge';

// Permission is looked up for every alert and asked for only when an alert is due, never at start.

async function notifyInsideHost(title: string, body: string): Promise<void> {
  // The host's page script stands behind window.Notification and hands it to the desktop.
  const HostNotification = window.Notification;
  let granted: boolean;
  if (HostNotification && HostNotification.permission !== 'default') {
    granted = HostNotification.permission === 'granted';
  } else {
    granted = (await HostBridge.invoke<boolean | null>('plugin:notification|is_permission_granted', {})) === true;
  }
  if (!granted) granted = (await HostNotification.requestPermission()) === 'granted';
  if (granted) new HostNotification(title, { body });
}

async function notifyInBrowser(title: string, body: string): Promise<void> {
  const BrowserNotification = typeof window !== 'undefined' ? window.Notification : undefined;
  if (typeof BrowserNotification !== 'function') return;
  if (BrowserNotification.permission === 'denied') return;
  if (BrowserNotification.permission !== 'granted' && (await BrowserNotification.requestPermission()) !== 'granted') return;
  new BrowserNotification(title, { body });
}

export const DesktopNotifier = {
  /** Shows one desktop notification when permission is or becomes granted; never fails. */
  async notify(title: string, body: string): Promise<void> {
    try {
      await (isInsideHost() ? notifyInsideHost(title, body) : notifyInBrowser(title, body));
    } catch {
      // A missing or refusing notification service must not disturb the page.
    }
  },
};
