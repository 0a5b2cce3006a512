// The live channel: Socket.IO on the API's own http server. A client proves who it is with the
// access token in the CONNECT packet's auth object; each user has a room of their own.
import { Server } from 'socket.io';

const userRoom = (userId) => `user:${userId}`;
const sessionRoom = (sessionId) => `session:${sessionId}`;

export function attachLiveChannel(httpServer, state) {
  const io = new Server(httpServer, {
    path: '/socket.io/',
    serveClient: false,
    // The page connects straight over WebSocket, without a polling handshake first.
    transports: ['websocket', 'polling'],
    cors: { origin: true, methods: ['GET', 'POST'], allowedHeaders: ['authorization', 'content-type'] },
  });

  io.use((socket, next) => {
    const token = socket.handshake.auth?.token;
    const session = typeof token === 'string' ? state.sessionForToken(token) : undefined;
    if (!session) {
      next(new Error(token ? 'The access token is not valid or has been revoked.' : 'An access token is required.'));
      return;
    }
    socket.data.userId = session.userId;
    socket.data.sessionId = session.id;
    next();
  });

  io.on('connection', (socket) => {
    socket.join(userRoom(socket.data.userId));
    socket.join(sessionRoom(socket.data.sessionId));
  });

  state.deliver = (userId, event, payload) => {
    io.to(userRoom(userId)).emit(event, payload);
  };
  // A revoked session's live connections end as a server-side disconnect: the client stops for good.
  state.sessionRevoked = (session) => {
    io.in(sessionRoom(session.id)).disconnectSockets(true);
  };

  const socketsOf = async (userId) => (userId ? io.in(userRoom(userId)).fetchSockets() : io.fetchSockets());

  return {
    io,
    /** Emits one event to every connection of the user; answers how many connections got it. */
    async push(userId, event, payload) {
      const sockets = await socketsOf(userId);
      io.to(userRoom(userId)).emit(event, payload);
      return sockets.length;
    },
    /**
     * Cuts the transport under the user's connections (or everyone's) without a Socket.IO
     * DISCONNECT, as a network failure would: clients are expected to reconnect.
     */
    async dropClients(userId) {
      const sockets = userId ? [...io.of('/').sockets.values()].filter((s) => s.data.userId === userId) : [...io.of('/').sockets.values()];
      for (const socket of sockets) socket.conn.close();
      return sockets.length;
    },
    async connectedCount(userId) {
      return (await socketsOf(userId)).length;
    },
  };
}
