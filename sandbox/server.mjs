// The sandbox API and live server: every operation of the client under /api/v1 and the Socket.IO
// live channel at /socket.io/, on one port, with in-memory state seeded from fixture.json.
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import {
  HttpError, MAX_BODY_BYTES, MAX_UPLOAD_BYTES, answerPreflight, applyCors, notFound, parseJsonObject, parseMultipart, readBody, sendError, sendJson, unauthorized,
} from './http.mjs';
import { findRoute } from './routes.mjs';
import { SandboxState } from './state.mjs';
import { attachLiveChannel } from './live.mjs';
import { handleControl } from './controls.mjs';

const API_PREFIX = '/api/v1';
const DEFAULT_FIXTURE = fileURLToPath(new URL('./fixture.json', import.meta.url));

function bearerToken(req) {
  const match = /^Bearer\s+(\S+)$/i.exec(req.headers.authorization ?? '');
  return match ? match[1] : null;
}

async function handleApi(req, res, url, state, faults) {
  const path = url.pathname.slice(API_PREFIX.length) || '/';
  const found = findRoute(req.method, path);
  if (!found) throw notFound(`No operation at ${req.method} ${url.pathname}.`);
  if (found.allowed) throw new HttpError(405, 'method_not_allowed', `Use ${found.allowed.join(' or ')} for ${url.pathname}.`);
  const { route, params } = found;

  const token = bearerToken(req);
  let user = null;
  let session = null;
  if (route.auth === 'required' || (route.auth === 'optional' && token)) {
    if (!token) throw unauthorized();
    ({ user, session } = state.authenticate(token));
  }

  const raw = await readBody(req, route.multipart ? MAX_UPLOAD_BYTES : MAX_BODY_BYTES);
  const form = route.multipart ? await parseMultipart(raw, req.headers['content-type']) : null;
  const run = () => route.handle({
    state, user, session, params, query: url.searchParams, form,
    json: () => parseJsonObject(raw),
    userAgent: req.headers['user-agent'],
  });
  const answer = (reply) => sendJson(res, reply !== undefined && route.created ? 201 : 200, reply);
  if (faults?.covers(req.method, path)) {
    await faults.handle({ res, raw, endSession: () => state.revokeSession(user, session.id) }, run, answer);
    return;
  }
  answer(await run());
}

/**
 * Starts the sandbox. `fixture` replaces the seeded world; `extraIncidents` adds that many generated
 * incidents for load measurements; `testControls` opens the /__sandbox/ endpoints to loopback callers;
 * `faults`, a plan from faults.mjs, makes the reports it covers fail on purpose (soak tests only).
 */
export async function startSandbox({ port = 8787, host = '127.0.0.1', fixture, extraIncidents = 0, testControls = false, faults = null } = {}) {
  const seed = fixture ?? JSON.parse(readFileSync(DEFAULT_FIXTURE, 'utf8'));
  const state = new SandboxState(seed, { extraIncidents });
  const httpServer = createServer();
  const live = attachLiveChannel(httpServer, state);
  const sandbox = {
    state,
    push: (userIdOrPhone, event, payload) => {
      const user = state.findUser(userIdOrPhone);
      if (!user) throw new Error(`No sandbox user matches "${userIdOrPhone}"`);
      return live.push(user.id, event, payload);
    },
    dropClients: (userIdOrPhone) => live.dropClients(userIdOrPhone === undefined ? undefined : state.findUser(userIdOrPhone)?.id ?? userIdOrPhone),
    connectedCount: (userId) => live.connectedCount(userId),
  };

  // Every raw connection, WebSocket upgrades included, so that pause() can cut them all.
  const openSockets = new Set();
  httpServer.on('connection', (socket) => {
    openSockets.add(socket);
    socket.once('close', () => openSockets.delete(socket));
  });
  const listen = () =>
    new Promise((resolve, reject) => {
      httpServer.once('error', reject);
      httpServer.listen(port, host, () => {
        httpServer.off('error', reject);
        resolve();
      });
    });

  httpServer.on('request', (req, res) => {
    // Socket.IO answers its own path (polling and the WebSocket upgrade).
    if (req.url?.startsWith('/socket.io/')) return;
    applyCors(req, res);
    if (req.method === 'OPTIONS') {
      answerPreflight(res);
      return;
    }
    const url = new URL(req.url ?? '/', 'http://sandbox');
    let work;
    if (url.pathname === API_PREFIX || url.pathname.startsWith(`${API_PREFIX}/`)) work = handleApi(req, res, url, state, faults);
    else if (testControls && url.pathname.startsWith('/__sandbox/')) work = handleControl(req, res, url.pathname, sandbox);
    else work = Promise.reject(notFound(`Nothing is served at ${url.pathname}.`));
    work.catch((error) => {
      if (!res.headersSent) sendError(res, error);
      else res.destroy();
    });
  });

  await listen();
  const address = httpServer.address();
  // A resumed server must come back where the page expects it, even when port 0 chose one.
  port = address.port;
  const url = `http://${host.includes(':') ? `[${host}]` : host}:${address.port}`;

  return {
    url,
    port: address.port,
    state,
    io: live.io,
    push: sandbox.push,
    dropClients: sandbox.dropClients,
    connectedCount: (userIdOrPhone) => live.connectedCount(userIdOrPhone === undefined ? undefined : state.findUser(userIdOrPhone)?.id),
    /**
     * Stops answering as a crashed server would: the listener closes and every open connection
     * (requests and live channel WebSockets alike) is cut. The in-memory state stays for resume().
     */
    pause: async () => {
      if (!httpServer.listening) return;
      const closed = new Promise((resolve) => httpServer.close(() => resolve()));
      for (const socket of openSockets) socket.destroy();
      await closed;
    },
    /** Listens again on the same port with the same state; live clients reconnect on their own. */
    resume: async () => {
      if (!httpServer.listening) await listen();
    },
    close: async () => {
      live.io.disconnectSockets(true);
      await new Promise((resolve) => live.io.close(() => resolve()));
      httpServer.closeAllConnections?.();
      await new Promise((resolve) => (httpServer.listening ? httpServer.close(() => resolve()) : resolve()));
    },
  };
}

const isProgram = process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1];
if (isProgram) {
  const { values } = parseArgs({
    options: {
      port: { type: 'string', default: '8787' },
      host: { type: 'string', default: '127.0.0.1' },
      incidents: { type: 'string', default: '0' },
      'test-controls': { type: 'boolean', default: false },
    },
  });
  const sandbox = await startSandbox({
    port: Number(values.port),
    host: values.host,
    extraIncidents: Number(values.incidents),
    testControls: values['test-controls'],
  });
  console.log(`VELMORA sandbox listening on ${sandbox.url} (API ${sandbox.url}/api/v1, live ${sandbox.url}/socket.io/)${values['test-controls'] ? ', test controls on' : ''}`);
  const stop = () => sandbox.close().then(() => process.exit(0));
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
}
