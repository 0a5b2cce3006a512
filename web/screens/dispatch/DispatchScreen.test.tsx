import { screen, waitFor } from '@testing-library/preact';
import { Api } from '../../core/api/catalogue';
import type { Profile } from '../../core/api/records';
import { renderScreen } from '../../test/render';
import { DispatchScreen } from './DispatchScreen';
import { wireMock } from '../../test/wireMock';

vi.mock('../../core/api/catalogue', () => ({
  Api: { commandIncidents: vi.fn(), myAssignments: vi.fn() },
}));

const profileWith = (roles: string[] | undefined): Profile => ({ user: { fullName: 'Test User', roles } as Profile['user'] });

describe('dispatch screen view choice', () => {
  beforeEach(() => {
    wireMock(Api.commandIncidents).mockReset().mockResolvedValue({ items: [] });
    wireMock(Api.myAssignments).mockReset().mockResolvedValue([]);
  });

  it.each([
    ['dispatcher', 'board', profileWith(['dispatcher'])],
    ['dispatcher with another role', 'board', profileWith(['responder', 'dispatcher'])],
    ['agency administrator', 'board', profileWith(['agency-admin'])],
    ['government officer', 'board', profileWith(['government-officer'])],
    ['super administrator', 'board', profileWith(['super-admin'])],
    ['no roles', 'assignments', profileWith([])],
    ['only roles outside the command group', 'assignments', profileWith(['responder', 'citizen'])],
    ['roles absent', 'assignments', profileWith(undefined)],
    ['no profile', 'assignments', null],
  ] as const)('%s sees the %s view', async (_name, view, me) => {
    renderScreen(<DispatchScreen />, { session: { me } });
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Dispatch');
    if (view === 'board') {
      expect(screen.getByText('Assign verified incidents to responder organisations')).toBeTruthy();
      await waitFor(() => expect(Api.commandIncidents).toHaveBeenCalledWith({ status: 'verified' }));
      expect(Api.myAssignments).not.toHaveBeenCalled();
    } else {
      expect(screen.getByText('Your responder assignments')).toBeTruthy();
      await waitFor(() => expect(Api.myAssignments).toHaveBeenCalledWith());
      expect(Api.commandIncidents).not.toHaveBeenCalled();
    }
  });
});
