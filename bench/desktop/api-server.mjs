// The sandbox API on the origin the page is built with, with a log of when each request arrived:
// the first request of the restore ends a start-up measurement, and a quiet spell after the last
// request tells that a screen has finished loading.
import { startSandbox } from '../../sandbox/server.mjs';

export const RESTORE_PATH = '/api/v1/users/me';
// The last requests, kept for the start-up timeline: a soak's thousands need not stay.
const REQUEST_LOG_LENGTH = 200;

export async function startApiServer(origin) {
  const { hostname, port } = new URL(origin);
  const sandbox = await startSandbox({ host: hostname, port: Number(port) });
  let lastRequestAt = process.hrtime.bigint();
  let requests = 0;
  let restoreWaiter = null;
  const recent = [];
  // The Socket.IO server holds the HTTP server; listen before the sandbox answers.
  sandbox.io.httpServer.prependListener('request', (req, res) => {
    const at = process.hrtime.bigint();
    lastRequestAt = at;
    requests += 1;
    const path = new URL(req.url ?? '/', origin).pathname;
    const entry = { method: req.method, path, at, answeredAt: null };
    recent.push(entry);
    if (recent.length > REQUEST_LOG_LENGTH) recent.shift();
    res.once('finish', () => (entry.answeredAt = process.hrtime.bigint()));
    if (restoreWaiter && path === RESTORE_PATH) {
      restoreWaiter(at);
      restoreWaiter = null;
    }
  });
  return {
    /** Resolves with the arrival time (hrtime ns) of the next restore request, or null on timeout. */
    nextRestore(timeoutMs) {
      return new Promise((resolve) => {
        const timer = setTimeout(() => {
          restoreWaiter = null;
          resolve(null);
        }, timeoutMs);
        restoreWaiter = (at) => {
          clearTimeout(timer);
          resolve(at);
        };
      });
    },
    /** Waits until no request has arrived for `quietMs` (at most `timeoutMs`). */
    async settle(quietMs, timeoutMs) {
      const deadline = Date.now() + timeoutMs;
      for (;;) {
        const quietFor = Number(process.hrtime.bigint() - lastRequestAt) / 1e6;
        if (quietFor >= quietMs || Date.now() >= deadline) return;
        await new Promise((resolve) => setTimeout(resolve, Math.max(20, quietMs - quietFor)));
      }
    },
    requestCount: () => requests,
    /** The requests that arrived at `fromNs` (hrtime) or later: path, arrival and answer times. */
    requestsSince: (fromNs) => recent.filter((entry) => entry.at >= fromNs),
    close: () => sandbox.close(),
  };
}
