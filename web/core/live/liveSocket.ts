import { io, type Socket } from 'socket.io-client';

// Connection settings of the live channel. The client's own behaviour covers the rest:
// a refused namespace connection (CONNECT_ERROR) and a server-side disconnect end the socket for
// good, while transport failures are retried with the backoff below.
export function openLiveSocket(origin: string, token: string): Socket {
  return io(origin, {
    path: '/socket.io/',
    // Straight to WebSocket; polling stays named but a failed WebSocket is retried, not replaced.
    transports: ['websocket', 'polling'],
    tryAllTransports: false,
    // One manager per connection, so that a new token never shares a connection with an old one.
    forceNew: true,
    reconnection: true,
    reconnectionAttempts: Infinity,
    reconnectionDelay: 1000,
    reconnectionDelayMax: 5000,
    randomizationFactor: 0.5,
    timeout: 20000,
    auth: { token },
  });
}
