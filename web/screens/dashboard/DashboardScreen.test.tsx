import { screen, waitFor } from '@testing-library/preact';
import { Api } from '../../core/api/catalogue';
import { ApiError } from '../../core/api/transport';
import type { Incident, Profile } from '../../core/api/records';
import { renderScreen } from '../../test/render';
import { DashboardScreen } from './DashboardScreen';
import { wireMock } from '../../test/wireMock';

vi.mock('../../core/api/catalogue', () => ({
  Api: { commandDashboard: vi.fn(), commandIncidents: vi.fn(), activeAlerts: vi.fn(), myIncidents: vi.fn() },
}));

const commandDashboard = wireMock(Api.commandDashboard);
const commandIncidents = wireMock(Api.commandIncidents);

const profile = (fullName: string, roles: string[]): Profile => ({ user: { fullName, roles } as Profile['user'] });

function renderDashboard(me: Profile) {
  return renderScreen(<DashboardScreen />, { session: { me } });
}

const greeting = () => screen.getByText(/^Signed in as /).textContent;
const tileLabels = () => [...document.querySelectorAll('.stat-label')].map((label) => label.textContent);
const tileValues = () => [...document.querySelectorAll('.stat-value')].map((value) => value.textContent);

describe('dashboard', () => {
  beforeEach(() => {
    commandDashboard.mockReset();
    commandIncidents.mockReset().mockReturnValue(new Promise(() => {}));
  });

  it('greets a citizen and asks nothing of the command lists', () => {
    vi.mocked(Api.activeAlerts).mockReturnValue(new Promise(() => {}));
    vi.mocked(Api.myIncidents).mockReturnValue(new Promise(() => {}));
    renderDashboard(profile('Amina Wanjiru', []));
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Dashboard');
    expect(greeting()).toBe('Signed in as Amina Wanjiru · citizen');
    expect(commandDashboard).not.toHaveBeenCalled();
    expect(commandIncidents).not.toHaveBeenCalled();
  });

  it('shows the four command counters in order, zero included, for a command user with other roles too', async () => {
    commandDashboard.mockResolvedValueOnce({
      activeEmergencies: 12,
      unassignedIncidents: 0,
      dispatchesInProgress: 5,
      resolvedToday: 31,
    });
    renderDashboard(profile('David Kiptoo', ['responder', 'government-officer']));
    expect(greeting()).toBe('Signed in as David Kiptoo · responder, government officer');
    // Nothing but the heading and the greeting while the counters are on their way.
    expect(tileLabels()).toEqual([]);
    await waitFor(() => expect(tileLabels()).toHaveLength(4));
    expect(tileLabels()).toEqual(['Active emergencies', 'Unassigned', 'Dispatches in progress', 'Resolved today']);
    expect(tileValues()).toEqual(['12', '0', '5', '31']);
    expect(commandDashboard).toHaveBeenCalledExactlyOnceWith();
    expect(screen.queryByRole('link', { name: 'Report an emergency' })).toBeNull();
  });

  it.each([
    ['the server message of a refusal', new ApiError(403, 'forbidden', 'Command role required'), 'Command role required'],
    ['the fixed text for a failure that is not an error object', 'boom', 'Failed to load'],
  ])('shows %s under the greeting and no counters', async (_case, failure, message) => {
    commandDashboard.mockRejectedValueOnce(failure);
    renderDashboard(profile('Brian Otieno', ['dispatcher']));
    const line = await screen.findByText(message);
    expect(line.className).toBe('dashboard-error');
    expect(screen.getByRole('alert')).toBe(line);
    expect(tileLabels()).toEqual([]);
  });

  it('keeps the separator when the profile has no name', () => {
    renderDashboard(profile('', []));
    expect(greeting()).toBe('Signed in as  · citizen');
  });

  it.each([
    ['missing counters', {}],
    ['counters as text', { activeEmergencies: '1', unassignedIncidents: '2', dispatchesInProgress: '3', resolvedToday: '4' }],
    ['an array', [1, 2, 3, 4]],
    ['null', null],
  ])('a reply with %s shows the unreadable-reply message and no counters', async (_, reply) => {
    commandDashboard.mockResolvedValueOnce(reply as never);
    renderDashboard(profile('Brian Otieno', ['dispatcher']));
    await screen.findByText('The server sent a reply that could not be read.');
    expect(tileLabels()).toEqual([]);
  });

  describe('the command block', () => {
    const incident = (n: number, severity: string, status: string, minutesAgo: number): Incident => ({
      id: `inc-${n}`,
      ref: `VLM-${n}`,
      title: `Incident ${n}`,
      categorySlug: 'fire',
      severity: severity as Incident['severity'],
      status: status as Incident['status'],
      lat: 0,
      lng: 0,
      createdAt: new Date(Date.now() - minutesAgo * 60_000).toISOString(),
      updates: [],
    });
    const LIST = [
      incident(1, 'critical', 'verified', 50),
      incident(2, 'extreme', 'assigned', 5),
      incident(3, 'critical', 'resolved', 1),
      incident(4, 'high', 'verified', 2),
      incident(5, 'critical', 'received', 40),
      incident(6, 'extreme', 'en_route', 30),
      incident(7, 'critical', 'verified', 20),
      incident(8, 'critical', 'escalated', 10),
      incident(9, 'low', 'closed', 3),
      incident(10, 'moderate', 'verified', 3),
    ];
    const urgentRefs = () => [...document.querySelectorAll('.urgent-row .incident-ref')].map((ref) => ref.textContent);
    const bars = () =>
      [...document.querySelectorAll('.severity-chart-row')].map((bar) => [bar.getAttribute('data-severity'), bar.querySelector('.severity-chart-count')?.textContent]);

    it('lists the five newest open critical and extreme incidents as links with their wait, and charts the open ones by severity', async () => {
      commandDashboard.mockResolvedValue({ activeEmergencies: 1, unassignedIncidents: 1, dispatchesInProgress: 1, resolvedToday: 1 });
      commandIncidents.mockResolvedValue({ items: LIST });
      renderDashboard(profile('Brian Otieno', ['dispatcher']));
      await waitFor(() => expect(urgentRefs()).toEqual(['VLM-2', 'VLM-8', 'VLM-7', 'VLM-6', 'VLM-5']));
      expect(commandIncidents).toHaveBeenCalledExactlyOnceWith();
      const first = document.querySelector('.urgent-row')!;
      expect(first.querySelector('a')!.getAttribute('href')).toBe('#/incidents/inc-2');
      expect(first.querySelector('.urgent-waiting')!.textContent).toBe('waiting 5 min');
      expect(bars()).toEqual([['extreme', '2'], ['critical', '4'], ['high', '1'], ['moderate', '1'], ['low', '0']]);
      // One word for each severity, the same as the severity chips use.
      const labels = [...document.querySelectorAll('.severity-chart-label')].map((label) => label.textContent);
      expect(labels).toEqual(['Extreme', 'Critical', 'High', 'Moderate', 'Low']);
    });

    it('goes away alone when its list fails, the counters staying', async () => {
      commandDashboard.mockResolvedValue({ activeEmergencies: 1, unassignedIncidents: 2, dispatchesInProgress: 3, resolvedToday: 4 });
      commandIncidents.mockRejectedValue(new ApiError(500, 'internal', 'Boom'));
      renderDashboard(profile('Brian Otieno', ['dispatcher']));
      await waitFor(() => expect(tileValues()).toEqual(['1', '2', '3', '4']));
      await waitFor(() => expect(commandIncidents).toHaveBeenCalled());
      expect(document.querySelector('.dashboard-urgent')).toBeNull();
      expect(screen.queryByText('Boom')).toBeNull();
    });

    it('its counters follow live events too, so they agree with the block beside them', async () => {
      commandDashboard
        .mockResolvedValueOnce({ activeEmergencies: 1, unassignedIncidents: 1, dispatchesInProgress: 0, resolvedToday: 0 })
        .mockResolvedValueOnce({ activeEmergencies: 2, unassignedIncidents: 2, dispatchesInProgress: 0, resolvedToday: 0 });
      commandIncidents.mockResolvedValueOnce({ items: [incident(1, 'critical', 'verified', 50)] });
      const view = renderDashboard(profile('Brian Otieno', ['dispatcher']));
      await waitFor(() => expect(tileValues()).toEqual(['1', '1', '0', '0']));
      commandIncidents.mockResolvedValueOnce({ items: [incident(1, 'critical', 'verified', 50), incident(11, 'extreme', 'received', 0)] });
      view.setEventCount(1);
      await waitFor(() => expect(urgentRefs()).toEqual(['VLM-11', 'VLM-1']));
      await waitFor(() => expect(tileValues()).toEqual(['2', '2', '0', '0']));
    });

    it('reloads on a live event and shows the new list', async () => {
      commandDashboard.mockResolvedValue({ activeEmergencies: 1, unassignedIncidents: 1, dispatchesInProgress: 1, resolvedToday: 1 });
      commandIncidents.mockResolvedValueOnce({ items: [incident(1, 'critical', 'verified', 50)] });
      const view = renderDashboard(profile('Brian Otieno', ['dispatcher']));
      await waitFor(() => expect(urgentRefs()).toEqual(['VLM-1']));
      commandIncidents.mockResolvedValueOnce({ items: [incident(1, 'critical', 'verified', 50), incident(11, 'extreme', 'received', 0)] });
      view.setEventCount(1);
      await waitFor(() => expect(urgentRefs()).toEqual(['VLM-11', 'VLM-1']));
    });
  });
});
