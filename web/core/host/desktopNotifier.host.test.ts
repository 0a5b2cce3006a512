// The notifier inside the host: the host's page script stands behind window.Notification and the
// notification service answers through the bridge.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DesktopNotifier } from './desktopNotifier';
import { installFakeNotification, removeNotification } from '../../test/fakeNotification';

const bridge = vi.hoisted(() => {
  const fake = {
    granted: true as boolean | null,
    failing: false,
    calls: [] as string[],
    async invoke(command: string) {
      fake.calls.push(command);
      if (fake.failing) throw 'Command plugin:notification|is_permission_granted not allowed by ACL';
      if (command === 'plugin:notification|is_permission_granted') return fake.granted;
      throw `Command ${command} not found`;
    },
  };
  (window as unknown as { __VELMORA_HOST__: unknown }).__VELMORA_HOST__ = fake;
  return fake;
});

beforeEach(() => {
  bridge.calls.length = 0;
  bridge.failing = false;
});
afterEach(removeNotification);

describe('inside the host', () => {
  it.each<[string, NotificationPermission, boolean | null, NotificationPermission, boolean, number, number]>([
    // name, interface permission, service answer, request answer, asks service, requests, shown
    ['interface already granted', 'granted', false, 'granted', false, 0, 1],
    ['interface denied: asks again, shown if granted now', 'denied', true, 'granted', false, 1, 1],
    ['interface denied and still refused', 'denied', true, 'denied', false, 1, 0],
    ['interface default, service grants', 'default', true, 'denied', true, 0, 1],
    ['interface default, service unsure, request grants', 'default', null, 'granted', true, 1, 1],
    ['interface default, service refuses, request refused', 'default', false, 'denied', true, 1, 0],
  ])('%s', async (_name, permission, serviceAnswer, answer, asksService, requests, shownCount) => {
    bridge.granted = serviceAnswer;
    const fake = installFakeNotification(permission, answer);
    await DesktopNotifier.notify('New assignment', 'VLM-24-0012');
    expect(bridge.calls.includes('plugin:notification|is_permission_granted')).toBe(asksService);
    expect(fake.requests).toHaveLength(requests);
    expect(fake.shown).toEqual(Array(shownCount).fill({ title: 'New assignment', body: 'VLM-24-0012' }));
  });

  it('a refusing service is swallowed', async () => {
    bridge.failing = true;
    const fake = installFakeNotification('default', 'granted');
    await expect(DesktopNotifier.notify('T', 'B')).resolves.toBeUndefined();
    expect(fake.shown).toHaveLength(0);
  });
});
