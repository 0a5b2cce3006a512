import { fireEvent, screen, waitFor, within } from '@testing-library/preact';
import { Api } from '../../core/api/catalogue';
import { ApiError } from '../../core/api/transport';
import type { DeviceRecord, Profile, SessionRecord } from '../../core/api/records';
import { act, renderScreen } from '../../test/render';
import { SettingsScreen } from './SettingsScreen';
import { deferred } from '../../test/deferred';
import { wireMock } from '../../test/wireMock';

vi.mock('../../core/api/catalogue', () => ({
  Api: { devices: vi.fn(), sessions: vi.fn(), revokeSession: vi.fn(), revokeDevice: vi.fn() },
}));

const devices = wireMock(Api.devices);
const sessions = wireMock(Api.sessions);
const revokeSession = wireMock(Api.revokeSession);
const revokeDevice = wireMock(Api.revokeDevice);

const CREATED = '2024-05-01T08:30:00Z';
const SEEN = '2024-05-02T10:00:00Z';
const session = (id: string, userAgent?: string | null): SessionRecord => ({ id, userAgent, createdAt: CREATED });
const device = (id: string, name: string | null | undefined, platform = 'linux'): DeviceRecord => ({
  id,
  name,
  platform,
  lastSeenAt: SEEN,
});

// Lets every reply already given reach the screen.
const settled = () => new Promise((done) => setTimeout(done, 0));

const sessionsCard = () => screen.getByText('Sessions').closest('.card') as HTMLElement;
const devicesCard = () => screen.getByText('Devices').closest('.card') as HTMLElement;
const profileCard = () => screen.getByText('Profile').closest('.card') as HTMLElement;
const valueOf = (term: string) => within(profileCard()).getByText(term).nextElementSibling as HTMLElement;

function renderSettings(me?: Profile) {
  return renderScreen(<SettingsScreen />, { path: '/settings', session: me ? { me } : {} });
}

describe('account page', () => {
  beforeEach(() => {
    devices.mockReset();
    sessions.mockReset();
    revokeSession.mockReset();
    revokeDevice.mockReset();
  });

  it('shows the profile, then sessions and devices in reply order, with their fallbacks', async () => {
    sessions.mockResolvedValue([session('s1', 'Mozilla/5.0 VELMORA'), session('s2', ''), session('s3', null)]);
    devices.mockResolvedValue([device('d1', 'Work laptop'), device('d2', ''), device('d3', undefined, 'android')]);
    renderSettings({ user: { fullName: 'Brian Otieno', phone: '+254700100002', email: null, roles: ['dispatcher', 'agency-admin'] } });

    expect(screen.getByText('Loading…')).toBeTruthy();
    expect(valueOf('Name').textContent).toBe('Brian Otieno');
    expect(valueOf('Phone').textContent).toBe('+254700100002');
    expect(valueOf('Email').textContent).toBe('—');
    expect([...valueOf('Roles').querySelectorAll('.badge-muted')].map((b) => b.textContent)).toEqual(['dispatcher', 'agency administrator']);

    await screen.findByText('Mozilla/5.0 VELMORA');
    expect(screen.queryByText('Loading…')).toBeNull();
    expect(devices).toHaveBeenCalledWith();
    expect(sessions).toHaveBeenCalledWith();
    expect([...sessionsCard().querySelectorAll('.account-row-label')].map((el) => el.textContent)).toEqual([
      'Mozilla/5.0 VELMORA',
      'Unknown client',
      'Unknown client',
    ]);
    expect(within(sessionsCard()).getAllByText(new Date(CREATED).toLocaleString())).toHaveLength(3);
    expect(within(sessionsCard()).getAllByRole('button', { name: 'Revoke' })).toHaveLength(3);
    expect([...devicesCard().querySelectorAll('.account-row-label')].map((el) => el.textContent)).toEqual([
      'Work laptop',
      'linux',
      'android',
    ]);
    expect(within(devicesCard()).getAllByText(`Last seen ${new Date(SEEN).toLocaleString()}`)).toHaveLength(3);
    expect(within(devicesCard()).getAllByRole('button', { name: 'Remove' })).toHaveLength(3);
  });

  it('shows "—" for every missing value and no role badge (not "citizen") for a user without roles', async () => {
    sessions.mockResolvedValue([]);
    devices.mockResolvedValue([]);
    renderSettings({ user: { roles: [] } });
    await screen.findByText('No active sessions.');
    expect(screen.getByText('No registered devices.')).toBeTruthy();
    for (const term of ['Name', 'Phone', 'Email']) expect(valueOf(term).textContent).toBe('—');
    expect(valueOf('Roles').textContent).toBe('');
    expect(screen.queryByText(/citizen/i)).toBeNull();
  });

  it.each([
    ['sessions fails with an ApiError', () => sessions.mockRejectedValue(new ApiError(401, 'invalid_token', 'Token revoked')), 'Token revoked'],
    ['devices fails with a network error', () => devices.mockRejectedValue(new TypeError('Failed to fetch')), 'Failed to fetch'],
    ['a failure is not an error object', () => devices.mockRejectedValue('nope'), 'Failed to load account'],
  ])('when the first load fails (%s): the error, the profile and both empty texts', async (_case, arrange, message) => {
    sessions.mockResolvedValue([session('s1', 'Firefox')]);
    devices.mockResolvedValue([device('d1', 'Laptop')]);
    arrange();
    renderSettings();
    expect((await screen.findByRole('alert')).textContent).toBe(message);
    expect(screen.queryByText('Loading…')).toBeNull();
    expect(valueOf('Name').textContent).toBe('Amina Otieno');
    expect(screen.getByText('No active sessions.')).toBeTruthy();
    expect(screen.getByText('No registered devices.')).toBeTruthy();
  });

  it('revoking a session sends one request for it, then reloads both lists without the placeholder', async () => {
    sessions.mockResolvedValueOnce([session('s1', 'Firefox'), session('s2', 'Chromium')]);
    devices.mockResolvedValue([device('d1', 'Laptop')]);
    const reloadedSessions = deferred<SessionRecord[]>();
    sessions.mockReturnValueOnce(reloadedSessions.promise);
    revokeSession.mockResolvedValue(undefined);
    renderSettings();
    await screen.findByText('Chromium');

    fireEvent.click(within(sessionsCard()).getAllByRole('button', { name: 'Revoke' })[1]!);
    expect(revokeSession).toHaveBeenCalledTimes(1);
    expect(revokeSession).toHaveBeenCalledWith('s2');
    await waitFor(() => expect(sessions).toHaveBeenCalledTimes(2));
    expect(devices).toHaveBeenCalledTimes(2);
    expect(screen.queryByText('Loading…')).toBeNull();
    expect(screen.getByText('Chromium')).toBeTruthy();

    reloadedSessions.resolve([session('s1', 'Firefox')]);
    await waitFor(() => expect(screen.queryByText('Chromium')).toBeNull());
    expect(screen.getByText('Firefox')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it.each([
    ['an ApiError', new ApiError(404, 'not_found', 'Device not found.'), 'Device not found.'],
    ['something that is not an error', { odd: true }, 'Revoke failed'],
  ])('a failed removal (%s) keeps its message after the reload that follows', async (_case, failure, message) => {
    sessions.mockResolvedValue([]);
    devices.mockResolvedValueOnce([device('d1', 'Laptop'), device('d2', 'Pixel 8')]).mockResolvedValueOnce([device('d1', 'Laptop')]);
    revokeDevice.mockRejectedValue(failure);
    renderSettings();
    await screen.findByText('Pixel 8');
    fireEvent.click(within(devicesCard()).getAllByRole('button', { name: 'Remove' })[1]!);
    await waitFor(() => expect(screen.queryByText('Pixel 8')).toBeNull());
    expect(revokeDevice).toHaveBeenCalledWith('d2');
    expect(devices).toHaveBeenCalledTimes(2);
    expect(screen.getByRole('alert').textContent).toBe(message);
  });

  it('a failed reload after a failed removal keeps the removal\'s message, and the list under the refresh line', async () => {
    sessions.mockResolvedValue([]);
    devices.mockResolvedValueOnce([device('d1', 'Laptop')]).mockRejectedValueOnce(new ApiError(503, 'unavailable', 'Database offline'));
    revokeDevice.mockRejectedValue(new ApiError(409, 'conflict', 'Device busy.'));
    renderSettings();
    await screen.findByText('Laptop');
    fireEvent.click(within(devicesCard()).getByRole('button', { name: 'Remove' }));
    await waitFor(() => expect(devices).toHaveBeenCalledTimes(2));
    await screen.findByText(/^Could not refresh — showing what was loaded at \d{1,2}:\d{2}( [AP]M)?\.$/);
    expect(screen.getByRole('alert').textContent).toBe('Device busy.');
    expect(screen.getByText('Laptop')).toBeTruthy();
  });

  it('after the session in use is revoked, keeps the list under the refresh line and the user signed in', async () => {
    sessions.mockResolvedValueOnce([session('s-current', 'This app')]).mockRejectedValueOnce(
      new ApiError(401, 'invalid_token', 'The access token is not valid or has been revoked.'),
    );
    devices.mockResolvedValue([device('d1', 'Laptop')]);
    revokeSession.mockResolvedValue(undefined);
    const view = renderSettings();
    await screen.findByText('This app');
    fireEvent.click(within(sessionsCard()).getByRole('button', { name: 'Revoke' }));
    await screen.findByText(/^Could not refresh — showing what was loaded at \d{1,2}:\d{2}( [AP]M)?\.$/);
    expect(screen.getByText('This app')).toBeTruthy();
    expect(view.session.logout).not.toHaveBeenCalled();
  });

  it('a revocation while a reload runs gets one more reload, whose list is the one that stays', async () => {
    sessions.mockResolvedValueOnce([session('s1', 'A'), session('s2', 'B'), session('s3', 'C')]);
    devices.mockResolvedValue([]);
    revokeSession.mockResolvedValue(undefined);
    const older = deferred<SessionRecord[]>();
    sessions.mockReturnValueOnce(older.promise).mockResolvedValueOnce([session('s1', 'A')]);
    renderSettings();
    await screen.findByText('C');
    const [, revokeB, revokeC] = within(sessionsCard()).getAllByRole('button', { name: 'Revoke' });
    fireEvent.click(revokeB!);
    await waitFor(() => expect(sessions).toHaveBeenCalledTimes(2));
    fireEvent.click(revokeC!);
    await waitFor(() => expect(revokeSession).toHaveBeenCalledTimes(2));
    await settled();
    expect(sessions).toHaveBeenCalledTimes(2);
    await act(async () => {
      older.resolve([session('s1', 'A'), session('s3', 'C')]);
      await settled();
    });
    await waitFor(() => expect(screen.queryByText('C')).toBeNull());
    expect(sessions).toHaveBeenCalledTimes(3);
    expect(screen.getByText('A')).toBeTruthy();
  });

  it('Sign out goes to the session store alone, and a failing sign-out leaves the page as it was', async () => {
    sessions.mockResolvedValue([]);
    devices.mockResolvedValue([]);
    const logout = vi.fn(async () => {
      throw new Error('keychain locked');
    });
    renderScreen(<SettingsScreen />, { path: '/settings', session: { logout } });
    await screen.findByText('No active sessions.');
    fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    await act(async () => {});
    expect(logout).toHaveBeenCalledTimes(1);
    expect(sessions).toHaveBeenCalledTimes(1);
    expect(devices).toHaveBeenCalledTimes(1);
    expect(revokeSession).not.toHaveBeenCalled();
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
