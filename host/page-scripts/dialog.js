// Puts the host's message dialog behind window.alert and window.confirm.
// confirm answers a promise: the host's dialog does not block the page.
(() => {
  'use strict';
  const host = window.__VELMORA_HOST__;
  if (!host) return;
  const text = (message) => (message === undefined ? '' : String(message));

  window.alert = (message) => {
    host.invoke('plugin:dialog|message', { message: text(message) }).catch(() => {});
  };

  window.confirm = (message) =>
    host
      .invoke('plugin:dialog|message', { message: text(message), buttons: 'OkCancel' })
      .then((answer) => answer === 'Ok', () => false);
})();
