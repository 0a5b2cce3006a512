// A real Socket.IO server on loopback that records every connection attempt.
import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { Server, type Socket } from 'socket.io';

export interface Attempt {
  at: number;
  /** What reached the namespace: the CONNECT packet's auth object and the transport used. */
  auth?: unknown;
  transport?: string;
}

export interface LiveServer {
  origin: string;
  io: Server;
  /** Every transport-level attempt (engine handshake requests), refused or not. */
  handshakes: number[];
  /** Every namespace CONNECT that reached the middleware. */
  attempts: Attempt[];
  sockets: Socket[];
  /** When false, transport attempts are refused before any Socket.IO handshake. */
  acceptTransport: boolean;
  /** When true, the namespace connection is refused (CONNECT_ERROR). */
  refuseConnect: boolean;
  connected(): Socket[];
  nextConnection(): Promise<Socket>;
  close(): Promise<void>;
}

export async function startLiveServer(): Promise<LiveServer> {
  const httpServer = createServer();
  const waiting: ((socket: Socket) => void)[] = [];
  const server: LiveServer = {
    origin: '',
    io: undefined as unknown as Server,
    handshakes: [],
    attempts: [],
    sockets: [],
    acceptTransport: true,
    refuseConnect: false,
    connected: () => server.sockets.filter((s) => s.connected),
    nextConnection: () => new Promise((resolve) => waiting.push(resolve)),
    close: async () => {
      server.io.disconnectSockets(true);
      await new Promise<void>((resolve) => server.io.close(() => resolve()));
      httpServer.closeAllConnections();
    },
  };
  server.io = new Server(httpServer, {
    path: '/socket.io/',
    allowRequest: (_req, callback) => {
      server.handshakes.push(Date.now());
      callback(null, server.acceptTransport);
    },
  });
  server.io.use((socket, next) => {
    server.attempts.push({ at: Date.now(), auth: socket.handshake.auth, transport: socket.conn.transport.name });
    if (server.refuseConnect) next(new Error('token refused'));
    else next();
  });
  server.io.on('connection', (socket) => {
    server.sockets.push(socket);
    waiting.splice(0).forEach((resolve) => resolve(socket));
  });
  await new Promise<void>((resolve) => httpServer.listen(0, '127.0.0.1', resolve));
  server.origin = `ws://127.0.0.1:${(httpServer.address() as AddressInfo).port}`;
  return server;
}
