import { fireEvent, screen, waitFor } from '@testing-library/preact';
import type { Mock } from 'vitest';
import { useMemo, useState } from 'preact/hooks';
import { Api, type ApiRequests } from '../../core/api/catalogue';
import { checkReplies } from '../../core/api/replies';
import { ApiError, ConnectionFailure } from '../../core/api/transport';
import { AuthContext } from '../../core/session/auth';
import type { Incident, ItemsPage } from '../../core/api/records';
import { act, renderScreen, signedInSession } from '../../test/render';
import { createIncidentMap, type IncidentMap } from './incidentMap';
import type { IncidentMarker } from './incidentMarkers';
import { MapScreen } from './MapScreen';
import { deferred } from '../../test/deferred';
import { wireMock } from '../../test/wireMock';

// The map widget draws on a canvas, which jsdom lacks; it runs for real in the browser journeys.
vi.mock('./incidentMap', () => ({ createIncidentMap: vi.fn() }));
vi.mock('../../core/api/catalogue', () => ({ Api: { commandIncidents: vi.fn() } }));

const commandIncidents = wireMock(Api.commandIncidents);
const createMap = vi.mocked(createIncidentMap);

const incident = (ref: string, lat: number | string = -1.3, lng: number | string = 36.8): Incident => ({
  id: ref,
  ref,
  title: `Title ${ref}`,
  categorySlug: 'fire',
  severity: 'high',
  status: 'received',
  // Coordinates as the server may send them, numbers or numeric text.
  lat: lat as number,
  lng: lng as number,
  createdAt: '2024-05-01T08:30:00Z',
  updates: [],
});

const page = (...items: Incident[]): ItemsPage<Incident> => ({ items });

let widget: { drawIncidents: Mock<IncidentMap['drawIncidents']>; destroy: Mock<IncidentMap['destroy']> };
const drawnRefs = () => widget.drawIncidents.mock.lastCall?.[0].map((marker: IncidentMarker) => marker.ref);

// Gives the screen a session whose access token the test can change after mounting.
let changeToken: (token: string | null) => void;
function WithToken({ initial }: { initial: string | null }) {
  const [token, setToken] = useState(initial);
  changeToken = setToken;
  // The session's operations are bound to its token: the mock is called with the token it was bound to.
  const api = useMemo(() => checkReplies({ ...Api, commandIncidents: () => commandIncidents(token as never) } as unknown as ApiRequests), [token]);
  const session = signedInSession({ tokens: token ? { accessToken: token, refreshToken: 'r' } : null, api });
  return (
    <AuthContext.Provider value={session}>
      <MapScreen />
    </AuthContext.Provider>
  );
}

describe('incident map screen', () => {
  beforeEach(() => {
    commandIncidents.mockReset();
    widget = { drawIncidents: vi.fn<IncidentMap['drawIncidents']>(), destroy: vi.fn<IncidentMap['destroy']>() };
    createMap.mockReset().mockReturnValue(widget);
  });

  it('creates the map once in its container, loads the whole list without filter and draws it', async () => {
    commandIncidents.mockResolvedValue(page(incident('A'), incident('B', 'not a number'), incident('C', '0.5', '37.1')));
    const { container } = renderScreen(<MapScreen />, { path: '/map' });
    const mapElement = container.querySelector('.map-screen');
    // The map's code is loaded on first use: the map comes a moment after the screen.
    await waitFor(() => expect(createMap).toHaveBeenCalledTimes(1));
    expect(createMap).toHaveBeenCalledWith(mapElement);
    expect(mapElement?.children.length).toBe(0);
    expect(commandIncidents).toHaveBeenCalledWith();
    await waitFor(() => expect(drawnRefs()).toEqual(['A', 'C']));
    expect(widget.drawIncidents.mock.lastCall?.[0][1]).toMatchObject({ lat: 0.5, lng: 37.1, color: '#EF4444', label: 'Title C' });
  });

  it.each([
    ['a refusal', () => Promise.reject(new ApiError(403, 'forbidden', 'Forbidden'))],
    ['a network failure', () => Promise.reject(new ConnectionFailure())],
    ['a reply without body', () => Promise.resolve(null as unknown as ItemsPage<Incident>)],
    ['items holding null', () => Promise.resolve({ items: [incident('A'), null] } as unknown as ItemsPage<Incident>)],
    ['items that are not a list', () => Promise.resolve({ items: 'A' } as unknown as ItemsPage<Incident>)],
  ])('%s leaves the map without circles and shows no message', async (_case, reply) => {
    commandIncidents.mockImplementation(reply);
    const { container } = renderScreen(<MapScreen />, { path: '/map' });
    await waitFor(() => expect(commandIncidents).toHaveBeenCalled());
    await act(async () => {});
    expect(drawnRefs() ?? []).toEqual([]);
    expect(container.querySelector('.map-screen')!.textContent).toBe('');
    expect(container.querySelector('[role="alert"], .error-state')).toBeNull();
  });

  it('takes the circles of the severities not chosen off the canvas at once, without a new request', async () => {
    commandIncidents.mockResolvedValue(page({ ...incident('A'), severity: 'critical' }, incident('B'), { ...incident('C'), severity: 'critical' }));
    renderScreen(<MapScreen />, { path: '/map' });
    await waitFor(() => expect(drawnRefs()).toEqual(['A', 'B', 'C']));
    fireEvent.click(screen.getByRole('button', { name: 'Critical' }));
    expect(drawnRefs()).toEqual(['A', 'C']);
    fireEvent.click(screen.getByRole('button', { name: 'High' }));
    expect(drawnRefs()).toEqual(['A', 'B', 'C']);
    fireEvent.click(screen.getByRole('button', { name: 'Extreme' }));
    fireEvent.click(screen.getByRole('button', { name: 'Critical' }));
    fireEvent.click(screen.getByRole('button', { name: 'High' }));
    expect(drawnRefs()).toEqual([]);
    expect(commandIncidents).toHaveBeenCalledTimes(1);
  });

  it('lists the incidents the map shows after the map, as links to their details', async () => {
    commandIncidents.mockResolvedValue(page({ ...incident('A'), severity: 'critical' }, incident('B')));
    const { container } = renderScreen(<MapScreen />, { path: '/map' });
    await waitFor(() => expect(drawnRefs()).toEqual(['A', 'B']));
    const list = () => [...container.querySelectorAll('.map-list a')].map((a) => [a.textContent, a.getAttribute('href')]);
    // Next after the map in the document's order, so that Tab reaches it from the map.
    expect(screen.getByTestId('incident-map').nextElementSibling).toBe(container.querySelector('details.map-list'));
    expect(container.querySelector('.map-list summary')!.textContent).toBe('Incidents on the map (2)');
    expect(list()).toEqual([
      ['A Title A · Severity: Critical', '#/incidents/A'],
      ['B Title B · Severity: High', '#/incidents/B'],
    ]);
    fireEvent.click(screen.getByRole('button', { name: 'Critical' }));
    expect(list()).toEqual([['A Title A · Severity: Critical', '#/incidents/A']]);
  });

  it('destroys the map when the screen is left, and starts a new one when it is shown again', async () => {
    commandIncidents.mockResolvedValue(page(incident('A')));
    const first = renderScreen(<MapScreen />, { path: '/map' });
    await waitFor(() => expect(drawnRefs()).toEqual(['A']));
    first.unmount();
    expect(widget.destroy).toHaveBeenCalledTimes(1);
    renderScreen(<MapScreen />, { path: '/map' });
    await waitFor(() => expect(createMap).toHaveBeenCalledTimes(2));
  });

  it('builds no map when the screen is left before the map\'s code has loaded', async () => {
    commandIncidents.mockResolvedValue(page(incident('A')));
    renderScreen(<MapScreen />, { path: '/map' }).unmount();
    await act(async () => {});
    await act(async () => {});
    expect(createMap).not.toHaveBeenCalled();
  });

  it('loads nothing without a token, and reloads and redraws on a new token without a new map', async () => {
    commandIncidents.mockResolvedValueOnce(page(incident('A'))).mockResolvedValueOnce(page(incident('B'), incident('C')));
    renderScreen(<WithToken initial={null} />, { path: '/map' });
    expect(commandIncidents).not.toHaveBeenCalled();
    act(() => changeToken('token-1'));
    await waitFor(() => expect(drawnRefs()).toEqual(['A']));
    act(() => changeToken('token-2'));
    await waitFor(() => expect(drawnRefs()).toEqual(['B', 'C']));
    expect(commandIncidents.mock.calls).toEqual([['token-1'], ['token-2']]);
    expect(createMap).toHaveBeenCalledTimes(1);
    expect(widget.destroy).not.toHaveBeenCalled();
  });

  it("never draws the reply for a token that has been replaced", async () => {
    const older = deferred<ItemsPage<Incident>>();
    commandIncidents.mockReturnValueOnce(older.promise).mockResolvedValueOnce(page(incident('NEW')));
    renderScreen(<WithToken initial="token-1" />, { path: '/map' });
    act(() => changeToken('token-2'));
    await waitFor(() => expect(drawnRefs()).toEqual(['NEW']));
    await act(async () => older.resolve(page(incident('OLD'))));
    expect(drawnRefs()).toEqual(['NEW']);
  });
});
