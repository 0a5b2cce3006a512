// A stand-in for the web engine's Notification interface, which jsdom lacks. `shown` holds what
// each notification said; `instances` the notifications themselves, with their options, to click.
export interface FakeShown {
  title: string;
  options: NotificationOptions & { renotify?: boolean };
  onclick: ((this: unknown, event: Event) => unknown) | null;
  closed: boolean;
  close(): void;
}

export function installFakeNotification(permission: NotificationPermission, answer: NotificationPermission = permission) {
  const shown: { title: string; body?: string }[] = [];
  const instances: FakeShown[] = [];
  const requests: number[] = [];
  class FakeNotification implements FakeShown {
    static permission: NotificationPermission = permission;
    static async requestPermission(): Promise<NotificationPermission> {
      requests.push(Date.now());
      FakeNotification.permission = answer;
      return answer;
    }
    onclick: FakeShown['onclick'] = null;
    closed = false;
    constructor(
      public title: string,
      public options: FakeShown['options'] = {},
    ) {
      shown.push({ title, body: options?.body });
      instances.push(this);
    }
    close() {
      this.closed = true;
    }
  }
  Object.defineProperty(window, 'Notification', { value: FakeNotification, configurable: true, writable: true });
  return { shown, instances, requests };
}

export function removeNotification() {
  Reflect.deleteProperty(window, 'Notification');
}
