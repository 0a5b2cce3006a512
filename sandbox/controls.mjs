// Test controls for tests in other processes (the host's integration tests), enabled only with
// --test-controls and answered only to loopback peers.
import { badRequest, notFound, forbidden, parseJsonObject, readBody, sendJson } from './http.mjs';

const LOOPBACK = /^(127\.\d+\.\d+\.\d+|::1|::ffff:127\.\d+\.\d+\.\d+)$/;

export async function handleControl(req, res, path, sandbox) {
  if (!LOOPBACK.test(req.socket.remoteAddress ?? '')) throw forbidden('Test controls answer loopback callers only.');
  const body = req.method === 'POST' ? parseJsonObject(await readBody(req)) : {};
  const resolveUser = (user) => {
    if (user === undefined || user === null) return undefined;
    const found = sandbox.state.findUser(user);
    if (!found) throw notFound(`No user matches "${user}".`);
    return found.id;
  };
  if (req.method === 'POST' && path === '/__sandbox/push') {
    if (typeof body.event !== 'string' || body.event === '') throw badRequest('event must be a non-empty text.');
    const userId = resolveUser(body.user);
    if (!userId) throw badRequest('user is required (an id, phone number or e-mail address).');
    sendJson(res, 200, { delivered: await sandbox.push(userId, body.event, body.payload) });
    return;
  }
  if (req.method === 'POST' && path === '/__sandbox/drop') {
    sendJson(res, 200, { dropped: await sandbox.dropClients(resolveUser(body.user)) });
    return;
  }
  if (req.method === 'GET' && path === '/__sandbox/clients') {
    const url = new URL(req.url, 'http://sandbox');
    sendJson(res, 200, { connected: await sandbox.connectedCount(resolveUser(url.searchParams.get('user') ?? undefined)) });
    return;
  }
  throw notFound('Unknown test control.');
}
