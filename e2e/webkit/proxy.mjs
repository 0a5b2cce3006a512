// The WebKitGTK browser's HTTP proxy, one per browser: classic WebDriver has no network commands,
// so what Chromium's protocol gives the journeys (routes, request and response events, scripts that
// run before the page's own) is done here, on the way between the engine and the servers.
// Encrypted traffic (CONNECT) is opened with a certificate of the proxy's own, which the browser
// is told to accept, so that routes see https requests too.
import { execFile } from 'node:child_process';
import { once } from 'node:events';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { createServer, request as httpRequest } from 'node:http';
import { connect } from 'node:net';
import { request as httpsRequest } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { TLSSocket, createSecureContext } from 'node:tls';
import { promisify } from 'node:util';

// One throwaway certificate for each test process.
let certificate = null;
function proxyCertificate() {
  certificate ??= (async () => {
    const folder = await mkdtemp(join(tmpdir(), 'velmora-proxy-'));
    try {
      // An elliptic-curve key: every aborted request costs the engine a new handshake.
      await promisify(execFile)('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-days', '2',
        '-subj', '/CN=velmora-e2e-proxy',
        '-keyout', join(folder, 'key.pem'), '-out', join(folder, 'cert.pem')]);
      // One context for every tunnel, so that sessions resume.
      return createSecureContext({ key: await readFile(join(folder, 'key.pem')), cert: await readFile(join(folder, 'cert.pem')) });
    } finally {
      await rm(folder, { recursive: true, force: true });
    }
  })();
  return certificate;
}

function globToRegExp(glob) {
  let source = '';
  for (let i = 0; i < glob.length; i += 1) {
    const c = glob[i];
    if (c === '*' && glob[i + 1] === '*') {
      source += '.*';
      i += 1;
    } else if (c === '*') source += '[^/]*';
    else if (c === '?') source += '.';
    else source += c.replace(/[.+^${}()|[\]\\]/g, '\\$&');
  }
  return new RegExp(`^${source}$`);
}

const sameMatcher = (a, b) => a === b || (a instanceof RegExp && b instanceof RegExp && String(a) === String(b));

export function urlMatches(matcher, url) {
  if (typeof matcher === 'function') return Boolean(matcher(new URL(url)));
  if (matcher instanceof RegExp) {
    matcher.lastIndex = 0;
    return matcher.test(url);
  }
  return globToRegExp(matcher).test(url);
}

class ProxiedRequest {
  constructor(method, url, headers, body) {
    this._method = method;
    this._url = url;
    this._headers = headers;
    this._body = body;
  }
  method() { return this._method; }
  url() { return this._url; }
  headers() { return { ...this._headers }; }
  postData() { return this._body.length ? this._body.toString() : null; }
}

class ProxiedResponse {
  constructor(request, status, headers) {
    this._request = request;
    this._status = status;
    this._headers = headers;
  }
  request() { return this._request; }
  url() { return this._request.url(); }
  status() { return this._status; }
  ok() { return this._status >= 200 && this._status < 300; }
  headers() { return { ...this._headers }; }
}

/**
 * Starts a proxy on loopback. `initScripts()` gives the source to run first in every HTML document;
 * `emit(event, object)` is told of each 'request' and 'response'.
 */
export async function startProxy({ initScripts, emit }) {
  const routes = [];
  const sockets = new Set();
  let uploadRate = null;
  const notify = (event, value) => {
    if (!(value instanceof ProxiedResponse ? value.request() : value).silent) emit(event, value);
  };

  async function forward(request, body, res, overrides = {}) {
    const url = new URL(overrides.url ?? request.url());
    const headers = { ...request.headers(), ...(overrides.headers ?? {}) };
    delete headers['proxy-connection'];
    // The document is rewritten below, so it is asked for whole and uncompressed.
    delete headers['accept-encoding'];
    const upstream = (url.protocol === 'https:' ? httpsRequest : httpRequest)({
      host: url.hostname,
      port: url.port || (url.protocol === 'https:' ? 443 : 80),
      path: url.pathname + url.search,
      method: overrides.method ?? request.method(),
      headers,
    });
    upstream.end(overrides.postData ?? body);
    let reply;
    try {
      [reply] = await once(upstream, 'response');
    } catch {
      res.destroy();
      notify('requestfailed', request);
      return;
    }
    const isDocument = /text\/html/.test(reply.headers['content-type'] ?? '');
    const responseHeaders = { ...reply.headers };
    if (isDocument) {
      const chunks = [];
      for await (const chunk of reply) chunks.push(chunk);
      const html = injectInto(Buffer.concat(chunks).toString('utf8'), initScripts());
      delete responseHeaders['content-length'];
      delete responseHeaders['transfer-encoding'];
      res.writeHead(reply.statusCode, responseHeaders);
      res.end(html);
    } else {
      res.writeHead(reply.statusCode, responseHeaders);
      reply.pipe(res);
    }
    notify('response', new ProxiedResponse(request, reply.statusCode, reply.headers));
  }

  async function fulfill(request, res, { status = 200, headers = {}, contentType, body = '', json }) {
    const text = json !== undefined ? JSON.stringify(json) : body;
    const allHeaders = { ...headers };
    if (contentType || json !== undefined) allHeaders['content-type'] = contentType ?? 'application/json';
    const isDocument = /text\/html/.test(allHeaders['content-type'] ?? '');
    res.writeHead(status, allHeaders);
    res.end(isDocument ? injectInto(String(text), initScripts()) : text);
    notify('response', new ProxiedResponse(request, status, allHeaders));
  }

  async function handle(req, res) {
    const chunks = [];
    for await (const chunk of req) {
      chunks.push(chunk);
      // Not reading on for a while holds the engine's upload back.
      if (uploadRate) await new Promise((done) => setTimeout(done, (chunk.length / uploadRate) * 1000));
    }
    const body = Buffer.concat(chunks);
    // Requests inside an opened CONNECT name only their path.
    const url = req.url.startsWith('/') ? `${req.socket.encrypted ? 'https' : 'http'}://${req.headers.host}${req.url}` : req.url;
    const request = new ProxiedRequest(req.method, url, req.headers, body);
    // A CORS preflight is the engine's own, not a request of the page: Chromium reports none.
    const preflight = req.method === 'OPTIONS' && 'access-control-request-method' in req.headers;
    request.silent = preflight;
    notify('request', request);
    // The newest route first, and each may hand over to the one before it, as in Chromium.
    const candidates = routes.filter((route) => urlMatches(route.matcher, request.url())).reverse();
    for (const route of candidates) {
      let decision = null;
      const handle = {
        request: () => request,
        abort: async () => void (decision = { kind: 'abort' }),
        fulfill: async (options) => void (decision = { kind: 'fulfill', options }),
        continue: async (overrides) => void (decision = { kind: 'continue', overrides }),
        fallback: async () => void (decision = { kind: 'fallback' }),
      };
      await route.handler(handle, request);
      if (!decision || decision.kind === 'fallback') continue;
      if (decision.kind === 'abort') {
        notify('requestfailed', request);
        // An image gets an empty answer, which the page sees as it sees a failed load (an error
        // event), on a connection kept open: closing it costs the engine a new TLS handshake for
        // every refused tile. Anything else fails as a network error.
        if (/^image\//.test(req.headers.accept ?? '')) res.writeHead(404, { 'content-length': '0' }).end();
        else res.destroy();
        return;
      }
      if (decision.kind === 'fulfill') return fulfill(request, res, decision.options);
      return forward(request, body, res, decision.overrides);
    }
    return forward(request, body, res);
  }

  const server = createServer((req, res) => {
    handle(req, res).catch(() => res.destroy());
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.once('close', () => sockets.delete(socket));
  });
  const secureContext = await proxyCertificate();
  // A tunnel is read as what it carries: TLS (its first byte opens a handshake) or plain HTTP.
  server.on('connect', (req, client, head) => {
    client.on('error', () => client.destroy());
    client.write('HTTP/1.1 200 Connection Established\r\n\r\n', async () => {
      const first = head.length ? head : await once(client, 'data').then(([chunk]) => chunk, () => null);
      if (!first) return;
      client.pause();
      client.unshift(first);
      if (first[0] !== 0x16) {
        server.emit('connection', client);
        return;
      }
      const secure = new TLSSocket(client, { isServer: true, secureContext });
      secure.on('error', () => secure.destroy());
      server.emit('connection', secure);
    });
  });
  // WebSockets (the live channel) go through untouched.
  server.on('upgrade', (req, client, head) => {
    const url = new URL(req.url.startsWith('/') ? `http://${req.headers.host}${req.url}` : req.url);
    const upstream = connect(Number(url.port) || 80, url.hostname, () => {
      const headers = Object.entries(req.headers).filter(([name]) => name !== 'proxy-connection').map(([name, value]) => `${name}: ${value}`);
      upstream.write(`${req.method} ${url.pathname}${url.search} HTTP/1.1\r\n${headers.join('\r\n')}\r\n\r\n`);
      upstream.write(head);
      upstream.pipe(client);
      client.pipe(upstream);
    });
    upstream.on('error', () => client.destroy());
    client.on('error', () => upstream.destroy());
    sockets.add(upstream);
    upstream.once('close', () => sockets.delete(upstream));
  });
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');

  return {
    address: `127.0.0.1:${server.address().port}`,
    throttleUploads(bytesPerSecond) {
      uploadRate = bytesPerSecond;
    },
    route(matcher, handler) {
      routes.push({ matcher, handler });
    },
    unroute(matcher, handler) {
      for (let i = routes.length - 1; i >= 0; i -= 1) {
        if (sameMatcher(routes[i].matcher, matcher) && (!handler || routes[i].handler === handler)) routes.splice(i, 1);
      }
    },
    close() {
      return new Promise((done) => {
        for (const socket of sockets) socket.destroy();
        server.close(() => done());
      });
    },
  };
}

function injectInto(html, source) {
  // Not a module and not deferred: it runs before the page's own scripts.
  const tag = `<script>${source.replace(/<\/script/gi, '<\\/script')}</script>`;
  const head = /<head[^>]*>/i.exec(html);
  if (head) return html.slice(0, head.index + head[0].length) + tag + html.slice(head.index + head[0].length);
  return tag + html;
}
