// Puts the host's notification service behind the page's Notification interface.
(() => {
  'use strict';
  const host = window.__VELMORA_HOST__;
  if (!host) return;
  let permission = 'default';
  // The page's objects by their number, for the click the desktop reports later;
  // the oldest are forgotten first, as the host forgets their ids.
  const REMEMBERED = 256;
  const shown = new Map();
  let nextRef = 1;

  class Notification extends EventTarget {
    constructor(title, options) {
      super();
      for (const type of ['click', 'error']) {
        this['on' + type] = null;
        this.addEventListener(type, (event) => {
          const handler = this['on' + type];
          if (typeof handler === 'function') handler.call(this, event);
        });
      }
      // A frozen options object cannot take the title: copy it then.
      const given = options === undefined || options === null ? {} : options;
      const fields = Object.isFrozen(given) ? Object.assign({}, given) : given;
      fields.title = String(title);
      Object.freeze(fields);
      const ref = nextRef++;
      shown.set(ref, this);
      if (shown.size > REMEMBERED) shown.delete(shown.keys().next().value);
      host.invoke('plugin:notification|notify', { options: fields, ref }).catch(() => {});
    }
  }

  Object.defineProperty(Notification, 'permission', {
    enumerable: true,
    get: () => permission,
    set: () => {
      throw new Error('Readonly property');
    },
  });

  Notification.requestPermission = () =>
    host.invoke('plugin:notification|request_permission', {}).then((state) => {
      permission = state === 'prompt' || state === 'prompt-with-rationale' ? 'default' : state;
      return state;
    });

  Object.defineProperty(window, 'Notification', { value: Notification, writable: true, configurable: true });

  // Called by the host when the user clicks a desktop notification.
  Object.defineProperty(window, '__VELMORA_NOTIFICATION_CLICK__', {
    value: (ref) => {
      const notification = shown.get(ref);
      if (notification) notification.dispatchEvent(new Event('click'));
    },
    enumerable: false,
    configurable: false,
    writable: false,
  });

  // Called by the host when it dropped a notification unshown (its queue was full).
  Object.defineProperty(window, '__VELMORA_NOTIFICATION_ERROR__', {
    value: (ref) => {
      const notification = shown.get(ref);
      shown.delete(ref);
      if (notification) notification.dispatchEvent(new Event('error'));
    },
    enumerable: false,
    configurable: false,
    writable: false,
  });

  host
    .invoke('plugin:notification|is_permission_granted', {})
    .then((granted) => {
      permission = granted === true ? 'granted' : granted === false ? 'denied' : 'default';
    })
    .catch(() => {});
})();
