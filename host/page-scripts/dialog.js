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

  // confirm(question, { title, okLabel, cancelLabel }) names the dialog and what its buttons do;
  // the host checks them. A browser's confirm ignores the second argument.
  const named = (texts) => {
    const asked = {};
    if (texts === null || typeof texts !== 'object') return asked;
    for (const key of ['title', 'okLabel', 'cancelLabel']) if (texts[key] !== undefined) asked[key] = texts[key];
    return asked;
  };

  const ask = (args) => host.invoke('plugin:dialog|message', args).then((answer) => answer === 'Ok');

  window.confirm = (message, texts) => {
    const plain = { message: text(message), buttons: 'OkCancel' };
    const asked = named(texts);
    // Texts the host refuses must not keep the question from being asked: then with the host's own.
    const answer = Object.keys(asked).length > 0 ? ask({ ...asked, ...plain }).catch(() => ask(plain)) : ask(plain);
    return answer.catch(() => false);
  };
})();
