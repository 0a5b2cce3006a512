// A real node:http server on loopback that records each request and answers with a scripted reply.
// It answers cross-origin callers (the engine's XMLHttpRequest in jsdom checks), and their
// preflights without recording them.
import { createServer, type IncomingHttpHeaders } from 'node:http';
import type { AddressInfo } from 'node:net';

export interface RecordedRequest {
  method: string;
  url: string;
  headers: IncomingHttpHeaders;
  body: Buffer;
}

export interface ScriptedReply {
  status: number;
  body?: string;
  contentType?: string;
  /** Answers this long after the request has arrived. */
  holdMs?: number;
}

export interface RecordingServer {
  origin: string;
  requests: RecordedRequest[];
  /** The reply for the next requests, until changed. */
  reply(next: ScriptedReply): void;
  close(): Promise<void>;
}

export async function startRecordingServer(): Promise<RecordingServer> {
  const requests: RecordedRequest[] = [];
  let scripted: ScriptedReply = { status: 200, body: '{}' };
  const server = createServer((req, res) => {
    res.setHeader('access-control-allow-origin', '*');
    if (req.method === 'OPTIONS') {
      res.writeHead(204, { 'access-control-allow-headers': 'authorization, content-type', 'access-control-allow-methods': 'POST' });
      res.end();
      return;
    }
    const chunks: Buffer[] = [];
    req.on('data', (chunk: Buffer) => chunks.push(chunk));
    req.on('end', () => {
      requests.push({ method: req.method ?? '', url: req.url ?? '', headers: req.headers, body: Buffer.concat(chunks) });
      const reply = scripted;
      const body = reply.body ?? '';
      const answer = () => {
        res.writeHead(reply.status, {
          'content-type': reply.contentType ?? 'application/json',
          'content-length': Buffer.byteLength(body),
        });
        res.end(body);
      };
      if (reply.holdMs) setTimeout(answer, reply.holdMs);
      else answer();
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    requests,
    reply(next) {
      scripted = next;
    },
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}
