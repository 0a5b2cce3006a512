// Serves a copy of the page's build on loopback to the reference browsers, as the host serves it
// from memory: uncompressed, never cached, so every start loads the files anew. One extra page,
// SETUP_PATH, stores a token pair in the origin's local storage before a restore is measured.
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, join, normalize, sep } from 'node:path';

export const SETUP_PATH = '/__bench-setup.html';
const SETUP_DONE_PATH = '/__bench-setup-done';

const TYPES = { '.html': 'text/html', '.css': 'text/css', '.js': 'text/javascript' };

function setupDocument(tokens) {
  const value = JSON.stringify(tokens);
  return `<!DOCTYPE html><meta charset="UTF-8"><title>setup</title><script>
if (${value} === null) localStorage.removeItem('velmora.tokens');
else localStorage.setItem('velmora.tokens', ${JSON.stringify(value)});
fetch('${SETUP_DONE_PATH}', { cache: 'no-store' });
</script>`;
}

/** Starts the server; `setupDone()` resolves on the next report of the setup page. */
export async function startPageServer(distDir, tokens) {
  let reportSetup = () => {};
  const server = createServer(async (req, res) => {
    const path = new URL(req.url ?? '/', 'http://page').pathname;
    const headers = { 'cache-control': 'no-store' };
    if (path === SETUP_PATH) {
      res.writeHead(200, { ...headers, 'content-type': 'text/html' });
      res.end(setupDocument(tokens));
      return;
    }
    if (path === SETUP_DONE_PATH) {
      res.writeHead(204, headers);
      res.end();
      reportSetup();
      return;
    }
    const file = normalize(join(distDir, path === '/' ? 'index.html' : path));
    if (!file.startsWith(distDir + sep)) {
      res.writeHead(404, headers);
      res.end();
      return;
    }
    try {
      const body = await readFile(file);
      res.writeHead(200, { ...headers, 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' });
      res.end(body);
    } catch {
      res.writeHead(404, headers);
      res.end();
    }
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    setupDone: () => new Promise((resolve) => (reportSetup = resolve)),
    close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(() => resolve());
    }),
  };
}
