// The live channel against a real Socket.IO server on loopback.
import { act, render, waitFor } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LIVE_COUNT_INTERVAL_MS, LiveChannel, useLiveChannel } from './liveChannel';
import { startLiveServer, type LiveServer } from '../../test/liveServer';

let server: LiveServer;
beforeEach(async () => {
  server = await startLiveServer();
});
afterEach(() => server.close());
beforeEach(() => {
  statuses = [];
  drawnCounts = [];
});

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

let eventCount = -1;
// Each value of the counter the screens were drawn with, in order.
let drawnCounts: number[] = [];
let statuses: string[] = [];
function EventCountProbe() {
  const live = useLiveChannel();
  eventCount = live.eventCount;
  if (drawnCounts.at(-1) !== live.eventCount) drawnCounts.push(live.eventCount);
  if (statuses.at(-1) !== live.status) statuses.push(live.status);
  downSince = live.downSince;
  return null;
}
let downSince: number | null = null;

function mount(token: string | null, onEvent = vi.fn(), onConnect = vi.fn()) {
  const view = render(
    <LiveChannel token={token} onEvent={onEvent} onConnect={onConnect} origin={server.origin}>
      <EventCountProbe />
    </LiveChannel>,
  );
  const rerender = (nextToken: string | null, nextHandler = onEvent) =>
    view.rerender(
      <LiveChannel token={nextToken} onEvent={nextHandler} origin={server.origin}>
        <EventCountProbe />
      </LiveChannel>,
    );
  return { ...view, rerender, onEvent, onConnect };
}

async function connectedWith(token: string) {
  await waitFor(() => expect(server.connected().length).toBe(1));
  expect(server.attempts.at(-1)).toMatchObject({ auth: { token }, transport: 'websocket' });
  return server.connected()[0];
}

describe('connection', () => {
  it('without a token there is no attempt and eventCount stays 0', async () => {
    mount(null);
    await sleep(300);
    expect(server.handshakes).toHaveLength(0);
    expect(eventCount).toBe(0);
  });

  it('outside a channel the value is eventCount 0', () => {
    render(<EventCountProbe />);
    expect(eventCount).toBe(0);
  });

  it('opens straight over WebSocket with exactly { token } in the CONNECT packet', async () => {
    mount('at-1');
    await connectedWith('at-1');
    expect(server.attempts).toHaveLength(1);
    expect(server.attempts[0].auth).toEqual({ token: 'at-1' });
    expect(server.handshakes).toHaveLength(1);
  });

  it('a redraw or a new handler keeps the connection; a new token reconnects once', async () => {
    const view = mount('at-1');
    const first = await connectedWith('at-1');
    const later = vi.fn();
    view.rerender('at-1', later);
    await sleep(200);
    expect(server.attempts).toHaveLength(1);
    act(() => {
      first.emit('probe', { title: 'Probe' });
    });
    await waitFor(() => expect(later).toHaveBeenCalledWith('probe', expect.objectContaining({ title: 'Probe' })));
    expect(view.onEvent).not.toHaveBeenCalled();

    const gone = new Promise((resolve) => first.on('disconnect', resolve));
    view.rerender('at-2', later);
    expect(await gone).toBe('client namespace disconnect');
    await connectedWith('at-2');
    await sleep(300);
    expect(server.attempts.map((a) => (a.auth as { token: string }).token)).toEqual(['at-1', 'at-2']);
    expect(eventCount).toBe(1);
  });

  it('a null token closes the connection and nothing follows', async () => {
    const view = mount('at-1');
    const socket = await connectedWith('at-1');
    const gone = new Promise((resolve) => socket.on('disconnect', resolve));
    view.rerender(null);
    expect(await gone).toBe('client namespace disconnect');
    await sleep(1800);
    expect(server.handshakes).toHaveLength(1);
  });

  it('unmounting closes the connection', async () => {
    const view = mount('at-1');
    const socket = await connectedWith('at-1');
    const gone = new Promise((resolve) => socket.on('disconnect', resolve));
    view.unmount();
    expect(await gone).toBe('client namespace disconnect');
  });
});

describe('events', () => {
  it('every event, whatever its name, counts once in eventCount and reaches onEvent with its payload', async () => {
    const view = mount('at-1');
    const socket = await connectedWith('at-1');
    const sent: [string, unknown][] = [
      ['incident.updated', { title: 'T', body: 'B', incidentId: 'inc-1', severity: 'critical', extra: 1 }],
      ['x', 'plain text'],
      ['empty', undefined],
      ['nothing', null],
      ['incident.updated', [1, 2]],
      ['odd', { title: 7, message: 'M', incidentId: ' ' }],
    ];
    for (const [name, payload] of sent) {
      if (payload === undefined) socket.emit(name);
      else socket.emit(name, payload, 'ignored second argument');
    }
    await waitFor(() => expect(eventCount).toBe(sent.length));
    // Each payload read as the api reads live events: members that are not text, and payloads that
    // are no record, are absent.
    const none = { title: null, body: null, message: null, incidentId: null, severity: null };
    expect(view.onEvent.mock.calls).toEqual([
      ['incident.updated', { ...none, title: 'T', body: 'B', incidentId: 'inc-1', severity: 'critical' }],
      ['x', none],
      ['empty', none],
      ['nothing', none],
      ['incident.updated', none],
      ['odd', { ...none, message: 'M' }],
    ]);
  });

  it('a burst redraws the screens a few times, not once per event, and counts every event; one after a quiet spell counts at once', async () => {
    const view = mount('at-1');
    const socket = await connectedWith('at-1');
    const burst = 300;
    for (let n = 1; n <= burst; n += 1) {
      socket.emit('incident.updated', { title: `Update ${n}` });
      // One frame at a time, as a live server sends them over a shift.
      if (n % 10 === 0) await sleep(5);
    }
    await waitFor(() => expect(eventCount).toBe(burst), { timeout: 4 * LIVE_COUNT_INTERVAL_MS });
    expect(view.onEvent).toHaveBeenCalledTimes(burst);
    expect(drawnCounts[0]).toBe(0);
    expect(drawnCounts.length - 1).toBeLessThanOrEqual(4);

    await sleep(LIVE_COUNT_INTERVAL_MS + 100);
    const quietSince = drawnCounts.length;
    socket.emit('incident.updated', { title: 'After the burst' });
    await waitFor(() => expect(eventCount).toBe(burst + 1), { timeout: LIVE_COUNT_INTERVAL_MS / 2 });
    expect(drawnCounts.slice(quietSince)).toEqual([burst + 1]);
  });

  it('never acknowledges, even when the server asks', async () => {
    const view = mount('at-1');
    const socket = await connectedWith('at-1');
    const ack = socket.timeout(700).emitWithAck('needs-ack', { title: 'A' });
    await expect(ack).rejects.toThrow();
    expect(view.onEvent).toHaveBeenCalledWith('needs-ack', expect.objectContaining({ title: 'A' }));
    expect(eventCount).toBe(1);
  });
});

describe('stopping and retrying', () => {
  it('a refused namespace connection (CONNECT_ERROR) stops for good until the token changes', async () => {
    server.refuseConnect = true;
    const view = mount('bad');
    await waitFor(() => expect(server.attempts).toHaveLength(1));
    await sleep(2000);
    expect(server.attempts).toHaveLength(1);
    expect(server.handshakes).toHaveLength(1);

    server.refuseConnect = false;
    view.rerender('good');
    await connectedWith('good');
  });

  it('a server-side disconnect stops for good', async () => {
    mount('at-1');
    const socket = await connectedWith('at-1');
    socket.disconnect(true);
    await sleep(2000);
    expect(server.handshakes).toHaveLength(1);
    expect(server.connected()).toHaveLength(0);
  });

  it('a dropped transport is retried with growing, bounded delays, and events count again after', async () => {
    const view = mount('at-1');
    const socket = await connectedWith('at-1');
    await waitFor(() => expect(view.onConnect).toHaveBeenCalledTimes(1));
    server.acceptTransport = false;
    const droppedAt = Date.now();
    socket.conn.close();
    await waitFor(() => expect(server.handshakes.length).toBeGreaterThanOrEqual(4), { timeout: 12_000, interval: 50 });
    const times = [droppedAt, ...server.handshakes.slice(1, 4)];
    const delays = times.slice(1).map((t, i) => t - times[i]);
    // Before randomisation 1 s, 2 s, 4 s; each moved by up to half and capped at 5 s.
    const bounds = [[500, 1500], [1000, 3000], [2000, 5000]];
    delays.forEach((delay, i) => {
      expect(delay).toBeGreaterThanOrEqual(bounds[i][0] - 50);
      expect(delay).toBeLessThanOrEqual(bounds[i][1] + 400);
    });

    server.acceptTransport = true;
    const back = await server.nextConnection();
    expect(server.attempts.at(-1)).toMatchObject({ auth: { token: 'at-1' }, transport: 'websocket' });
    back.emit('after', { title: 'x' });
    await waitFor(() => expect(view.onEvent).toHaveBeenCalledWith('after', expect.objectContaining({ title: 'x' })));
    expect(eventCount).toBe(1);
    // Failed attempts are not connections; the one that opened is.
    expect(view.onConnect).toHaveBeenCalledTimes(2);
  }, 25_000);
});

describe('status', () => {
  it('is reconnecting until connected, live while connected, and reconnecting again while a dropped transport is retried', async () => {
    mount('at-1');
    const socket = await connectedWith('at-1');
    await waitFor(() => expect(statuses).toEqual(['offline', 'reconnecting', 'live']));
    expect(downSince).toBeNull();
    const back = server.nextConnection();
    const droppedAt = Date.now();
    socket.conn.close();
    await waitFor(() => expect(statuses.at(-1)).toBe('reconnecting'));
    expect(downSince).toBeGreaterThanOrEqual(droppedAt);
    await back;
    await waitFor(() => expect(statuses.at(-1)).toBe('live'));
    expect(statuses).toEqual(['offline', 'reconnecting', 'live', 'reconnecting', 'live']);
    expect(downSince).toBeNull();
  });

  it.each([
    ['a refused connection', async () => {
      server.refuseConnect = true;
      mount('bad');
    }],
    ['a server-side disconnect', async () => {
      mount('at-1');
      (await connectedWith('at-1')).disconnect(true);
    }],
  ])('is offline after %s, which is never retried', async (_case, arrange) => {
    await arrange();
    await waitFor(() => expect(statuses.at(-1)).toBe('offline'));
    expect(downSince).not.toBeNull();
  });

  it('is offline while the engine reports no network, and follows the socket again when it is back', async () => {
    mount('at-1');
    await connectedWith('at-1');
    await waitFor(() => expect(statuses.at(-1)).toBe('live'));
    const online = vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    try {
      // The client drops its connection itself when the engine reports the network gone.
      const back = server.nextConnection();
      act(() => void window.dispatchEvent(new Event('offline')));
      await waitFor(() => expect(statuses.at(-1)).toBe('offline'));
      expect(statuses).toEqual(['offline', 'reconnecting', 'live', 'offline']);
      online.mockReturnValue(true);
      act(() => void window.dispatchEvent(new Event('online')));
      expect(statuses.at(-1)).toBe('reconnecting');
      await back;
      await waitFor(() => expect(statuses.at(-1)).toBe('live'));
    } finally {
      online.mockRestore();
    }
  });
});
