import { screen, waitFor } from '@testing-library/preact';
import { Api } from '../../core/api/catalogue';
import type { Profile } from '../../core/api/records';
import { renderScreen } from '../../test/render';
import { ResponderScreen } from './ResponderScreen';
import { wireMock } from '../../test/wireMock';

vi.mock('../../core/api/catalogue', () => ({
  Api: {
    organizations: vi.fn(),
    myResponderApplications: vi.fn(),
    listResponderApplications: vi.fn(),
  },
}));

const profileWith = (roles: string[] | undefined): Profile => ({ user: { fullName: 'Test User', roles } as Profile['user'] });

describe('responder screen view choice', () => {
  beforeEach(() => {
    wireMock(Api.organizations).mockReset().mockResolvedValue({ items: [] });
    wireMock(Api.myResponderApplications).mockReset().mockResolvedValue([]);
    wireMock(Api.listResponderApplications).mockReset().mockResolvedValue({ items: [] });
  });

  it.each([
    ['agency administrator', 'review', profileWith(['agency-admin'])],
    ['super administrator', 'review', profileWith(['super-admin'])],
    ['agency administrator who also dispatches', 'review', profileWith(['dispatcher', 'agency-admin'])],
    ['dispatcher', 'form', profileWith(['dispatcher'])],
    ['government officer', 'form', profileWith(['government-officer'])],
    ['responder', 'form', profileWith(['responder'])],
    ['citizen without roles', 'form', profileWith([])],
    ['profile without roles', 'form', profileWith(undefined)],
    ['missing profile', 'form', null],
  ] as const)('%s gets the %s', async (_name, view, me) => {
    renderScreen(<ResponderScreen />, { session: { me } });
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Responder');
    if (view === 'review') {
      expect(screen.getByText('Review onboarding applications')).toBeTruthy();
      expect(screen.queryByText('Apply to become a verified responder')).toBeNull();
      await waitFor(() => expect(Api.listResponderApplications).toHaveBeenCalledWith());
      expect(Api.organizations).not.toHaveBeenCalled();
    } else {
      expect(screen.getByText('Responder onboarding')).toBeTruthy();
      expect(screen.getByText('Apply to become a verified responder')).toBeTruthy();
      await waitFor(() => expect(Api.organizations).toHaveBeenCalledWith());
      expect(Api.listResponderApplications).not.toHaveBeenCalled();
    }
  });
});
