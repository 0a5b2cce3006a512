// The alerts screen with the account's last known data: a full storage never breaks it, and an
// offline session draws what was kept without asking the server.
import { screen } from '@testing-library/preact';
import { Api } from '../../core/api/catalogue';
import type { Alert } from '../../core/api/records';
import { LastKnown } from '../../core/load/lastKnown';
import { accountOf } from '../../core/outbox/outboxStore';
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
});
