// Puts the host's notification service behind the page's Notification interface.
(() => {
  'use strict';
  const host = window.__VELMORA_HOST__;
  if (!host) return;
  let permission = 'default';

  function Notification(title, options) {
    // A frozen options object cannot take the title: copy it then.
    const given = options === undefined || options === null ? {} : options;
    const fields = Object.isFrozen(given) ? Object.assign({}, given) : given;
    fields.title = String(title);
    Object.freeze(fields);
    host.invoke('plugin:notification|notify', { options: fields }).catch(() => {});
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

  host
    .invoke('plugin:notification|is_permission_granted', {})
    .then((granted) => {
      permission = granted === true ? 'granted' : granted === false ? 'denied' : 'default';
    })
    .catch(() => {});
})();
