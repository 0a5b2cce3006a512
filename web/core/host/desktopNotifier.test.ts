// The notifier outside the host, with the web engine's Notification interface.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { DesktopNotifier } from './desktopNotifier';
import { installFakeNotification, removeNotification } from '../../test/fakeNotification';

afterEach(removeNotification);

describe('outside the host', () => {
  it.each<[string, NotificationPermission, NotificationPermission, number, number]>([
    ['granted shows at once', 'granted', 'granted', 0, 1],
    ['denied shows nothing and asks nothing', 'denied', 'denied', 0, 0],
    ['default asks, and shows when granted', 'default', 'granted', 1, 1],
    ['default asks, and shows nothing when refused', 'default', 'denied', 1, 0],
    ['default asks, and shows nothing when dismissed', 'default', 'default', 1, 0],
  ])('%s', async (_name, permission, answer, asked, shownCount) => {
    const fake = installFakeNotification(permission, answer);
    await DesktopNotifier.notify('Responders arrived', 'VLM-24-0016');
    expect(fake.requests).toHaveLength(asked);
    expect(fake.shown).toEqual(Array(shownCount).fill({ title: 'Responders arrived', body: 'VLM-24-0016' }));
  });

  it('without a Notification interface nothing fails', async () => {
    removeNotification();
    await expect(DesktopNotifier.notify('T', 'B')).resolves.toBeUndefined();
  });

  it('a throwing interface is swallowed', async () => {
    const fake = installFakeNotification('default');
    (window.Notification as unknown as { requestPermission: () => Promise<never> }).requestPermission = () =>
      Promise.reject(new Error('blocked'));
    await expect(DesktopNotifier.notify('T', 'B')).resolves.toBeUndefined();
    expect(fake.shown).toHaveLength(0);
  });
});

describe('notification options', () => {
  it('passes the tag with a fresh alert, requireInteraction, and the click action', async () => {
    const fake = installFakeNotification('granted');
    const onClick = vi.fn();
    await DesktopNotifier.notify('Critical incident reported', 'VLM-1', { tag: 'incident:1', requireInteraction: true, onClick });
    const [notification] = fake.instances;
    expect(notification.options).toEqual({ body: 'VLM-1', tag: 'incident:1', renotify: true, requireInteraction: true });
    notification.onclick!.call(notification, new Event('click'));
    expect(onClick).toHaveBeenCalledTimes(1);
  });

  it('without options: no tag, no renotify, dismissed as usual, no click action', async () => {
    const fake = installFakeNotification('granted');
    await DesktopNotifier.notify('T', 'B');
    const [notification] = fake.instances;
    expect(notification.options).toEqual({ body: 'B', requireInteraction: false });
    expect(notification.onclick).toBeNull();
  });
});
