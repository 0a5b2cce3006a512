// The alerts screen with the account's last known data: a full storage never breaks it, and an
// offline session draws what was kept without asking the server.
import { screen } from '@testing-library/preact';
import { Api } from '../../core/api/catalogue';
import type { Alert } from '../../core/api/records';
import { ApiError, ConnectionFailure } from '../../core/api/transport';
import { formatTimeOfDay } from '../../ui';
import { LastKnown } from '../../core/shared/lastKnown';
import { accountOf } from '../../core/shared/account';
import { act, renderScreen, testProfile } from '../../test/render';
import { AlertsScreen } from './AlertsScreen';

vi.mock('../../core/api/catalogue', () => ({ Api: { activeAlerts: vi.fn() } }));

const activeAlerts = vi.mocked(Api.activeAlerts);
const alert = (id: string): Alert => ({ id, severity: 'warning', category: 'weather', title: `Alert ${id}`, body: `Body ${id}` });
const account = accountOf(testProfile.user)!;

describe('alerts without a network', () => {
  beforeEach(() => {
    localStorage.clear();
    activeAlerts.mockReset();
  });
  afterEach(() => vi.restoreAllMocks());

  it('keeps each good reply for the account, and draws every reply while the storage refuses writes', async () => {
    activeAlerts.mockResolvedValueOnce([alert('a1')]);
    const view = renderScreen(<AlertsScreen />);
    await screen.findByText('Alert a1');
    expect(LastKnown.read(account, 'alerts')?.data).toEqual([expect.objectContaining(alert('a1'))]);

    const setItem = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    });
    view.unmount();
    activeAlerts.mockResolvedValueOnce([alert('a2')]);
    renderScreen(<AlertsScreen />);
    await screen.findByText('Alert a2');
    expect(setItem).toHaveBeenCalled();
    expect(screen.queryByRole('alert')).toBeNull();
    // What was kept before the storage filled up is still there.
    expect(LastKnown.read(account, 'alerts')?.data).toEqual([expect.objectContaining(alert('a1'))]);
  });

  it('offline, draws the kept alerts without asking the server, and an empty view without any', async () => {
    LastKnown.write(account, 'alerts', [alert('kept')], Date.now() - 60_000);
    const offline = { status: 'offline' as const, knownAt: Date.now() - 60_000 };
    const view = renderScreen(<AlertsScreen />, { session: offline });
    await act(async () => {});
    expect(screen.getByText('Alert kept')).toBeTruthy();
    expect(activeAlerts).not.toHaveBeenCalled();
    view.unmount();

    LastKnown.forget(account);
    renderScreen(<AlertsScreen />, { session: offline });
    await act(async () => {});
    expect(screen.getByText('No active alerts')).toBeTruthy();
    expect(activeAlerts).not.toHaveBeenCalled();
  });

  // A citizen read the alerts, the connection dropped, and they open the alerts again.
  it.each<[string, unknown, boolean]>([
    ['no connection', new ConnectionFailure(), true],
    ['a server fault', new ApiError(503, 'unavailable', 'Down for maintenance.'), true],
    ['throttling', new ApiError(429, 'rate_limited', 'Slow down.'), true],
    ['a refusal the server states', new ApiError(403, 'forbidden', 'Not for your role.'), false],
  ])('a first load that fails with %s: the kept alerts under the refresh line only when it is for lack of a connection', async (_case, failure, kept) => {
    const loadedAt = Date.now() - 120_000;
    LastKnown.write(account, 'alerts', [alert('kept')], loadedAt);
    activeAlerts.mockRejectedValueOnce(failure).mockResolvedValueOnce([alert('fresh')]);
    renderScreen(<AlertsScreen />);
    await act(async () => {});
    if (!kept) {
      expect(screen.getByRole('alert').textContent).toBe('Not for your role.');
      expect(screen.queryByText('Alert kept')).toBeNull();
      return;
    }
    expect(screen.getByText('Alert kept')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByText(`Could not refresh — showing what was loaded at ${formatTimeOfDay(loadedAt)}.`)).toBeTruthy();
    await act(async () => screen.getByRole('button', { name: 'Retry' }).click());
    expect(await screen.findByText('Alert fresh')).toBeTruthy();
    expect(screen.queryByText(/Could not refresh/)).toBeNull();
  });

  it('a first load without a connection and nothing kept shows the app\'s own words', async () => {
    activeAlerts.mockRejectedValueOnce(new ConnectionFailure());
    renderScreen(<AlertsScreen />);
    await act(async () => {});
    expect(screen.getByRole('alert').textContent).toBe('No connection — check the network and try again.');
  });
});
