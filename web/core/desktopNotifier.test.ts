// The notifier outside the host, with the web engine's Notification interface.
import { afterEach, describe, expect, it } from 'vitest';
import { DesktopNotifier } from './desktopNotifier';
import { installFakeNotification, removeNotification } from './testing/fakeNotification';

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
