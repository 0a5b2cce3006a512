// Installed before the page's own script: the host bridge object through which
// the page calls host commands. Only the top frame of the app's own origin gets it.
(() => {
  'use strict';
  if (window !== window.top || window.location.origin !== 'velmora://localhost') return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.velmora;
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const parse = JSON.parse;
  const stringify = JSON.stringify;

  function invoke(command, args, options) {
    void options;
    let message;
    try {
      message = stringify({ cmd: String(command), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(String(error && error.message ? error.message : error));
    }
    return post(message).then(
      (text) => {
        const reply = parse(text);
        if (Object.prototype.hasOwnProperty.call(reply, 'err')) throw reply.err;
        return reply.ok;
      },
      (error) => {
        throw String(error && error.message ? error.message : error);
      },
    );
  }

  Object.defineProperty(window, '__VELMORA_HOST__', {
    value: Object.freeze({ invoke }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
