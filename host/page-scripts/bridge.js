// Installed before the page's own script: the host bridge object through which
// the page calls host commands. Only the top frame of the app's own origin gets it.
(() => {
  'use strict';
  if (window !== window.top || window.location.origin !== 'velmora://localhost') return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.velmora;
  if (!channel) return;
  // Written here by the host at start-up, for this run only. The host answers
  // only messages that begin with it, so a frame or a script that posts to the
  // channel directly is refused. It never leaves this closure but to the host.
  const secret = '@VELMORA_BRIDGE_SECRET@';
  // The host's own limit: a larger message is refused here, before it is copied across.
  const maxMessageBytes = 8 * 1024 * 1024;
  const post = channel.postMessage.bind(channel);
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const encoder = new TextEncoder();
  const utf8Length = (text) => encoder.encode(text).length;

  function invoke(command, args, options) {
    void options;
    let message;
    try {
      message = stringify({ cmd: String(command), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(String(error && error.message ? error.message : error));
    }
    // UTF-8 takes at least one byte per UTF-16 unit and at most three: count only in between.
    if (message.length > maxMessageBytes || (message.length * 3 > maxMessageBytes && utf8Length(message) > maxMessageBytes)) {
      return Promise.reject('invoke message is too large');
    }
    return post(secret + message).then(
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
