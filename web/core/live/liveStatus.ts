import type { Socket } from 'socket.io-client';

/** Whether live updates flow: connected, retrying, or not trying (no network, or refused for good). */
export type LiveStatus = 'live' | 'reconnecting' | 'offline';

function statusOf(socket: Socket): LiveStatus {
  if (socket.connected) return 'live';
  // The engine knows when there is no network at all; retries then cannot succeed.
  if (!navigator.onLine) return 'offline';
  // A socket that is no longer active has stopped retrying: the server refused or closed it.
  return socket.active ? 'reconnecting' : 'offline';
}

/** Calls `onChange` with the socket's status now and on every change; returns the way to stop. */
export function watchLiveStatus(socket: Socket, onChange: (status: LiveStatus) => void): () => void {
  let last: LiveStatus | null = null;
  const check = () => {
    const status = statusOf(socket);
    if (status === last) return;
    last = status;
    onChange(status);
  };
  const socketEvents = ['connect', 'disconnect', 'connect_error'] as const;
  const managerEvents = ['reconnect_attempt', 'reconnect_failed'] as const;
  const windowEvents = ['online', 'offline'] as const;
  // The socket's own listeners settle its state first; the check runs after them.
  const later = () => queueMicrotask(check);
  socketEvents.forEach((event) => socket.on(event, later));
  managerEvents.forEach((event) => socket.io.on(event, later));
  windowEvents.forEach((event) => window.addEventListener(event, check));
  check();
  return () => {
    socketEvents.forEach((event) => socket.off(event, later));
    managerEvents.forEach((event) => socket.io.off(event, later));
    windowEvents.forEach((event) => window.removeEventListener(event, check));
  };
}
