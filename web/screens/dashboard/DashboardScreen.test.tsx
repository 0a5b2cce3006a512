import { screen, waitFor } from '@testing-library/preact';
import { Api } from '../../core/api';
import { ApiError } from '../../core/apiClient';
import type { Profile } from '../../core/records';
import { renderScreen } from '../../test/render';
import { DashboardScreen } from './DashboardScreen';

vi.mock('../../core/api', () => ({ Api: { commandDashboard: vi.fn() } }));

const commandDashboard = vi.mocked(Api.commandDashboard);

const profile = (fullName: string, roles: string[]): Profile => ({ user: { fullName, roles } as Profile['user'] });

function renderDashboard(me: Profile) {
  return renderScreen(<DashboardScreen />, { session: { me } });
}

const greeting = () => screen.getByText(/^Signed in as /).textContent;
const tileLabels = () => [...document.querySelectorAll('.stat-label')].map((label) => label.textContent);
const tileValues = () => [...document.querySelectorAll('.stat-value')].map((value) => value.textContent);

describe('dashboard', () => {
  beforeEach(() => commandDashboard.mockReset());

  it('greets a citizen, shows the workspace note and asks the server nothing', () => {
    renderDashboard(profile('Amina Wanjiru', []));
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Dashboard');
    expect(greeting()).toBe('Signed in as Amina Wanjiru · citizen');
    expect(screen.getByText(/^Citizen workspace ready\./)).toBeTruthy();
    expect(commandDashboard).not.toHaveBeenCalled();
  });

  it('shows the four command counters in order, zero included, for a command user with other roles too', async () => {
    commandDashboard.mockResolvedValueOnce({
      activeEmergencies: 12,
      unassignedIncidents: 0,
      dispatchesInProgress: 5,
      resolvedToday: 31,
    });
    renderDashboard(profile('David Kiptoo', ['responder', 'government-officer']));
    expect(greeting()).toBe('Signed in as David Kiptoo · responder, government-officer');
    // Nothing but the heading and the greeting while the counters are on their way.
    expect(tileLabels()).toEqual([]);
    await waitFor(() => expect(tileLabels()).toHaveLength(4));
    expect(tileLabels()).toEqual(['Active emergencies', 'Unassigned', 'Dispatches in progress', 'Resolved today']);
    expect(tileValues()).toEqual(['12', '0', '5', '31']);
    expect(commandDashboard).toHaveBeenCalledExactlyOnceWith();
    expect(screen.queryByText(/^Citizen workspace ready/)).toBeNull();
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
});
