import { screen, waitFor } from '@testing-library/preact';
import { Api } from '../../core/api/catalogue';
import { ApiError, ConnectionFailure } from '../../core/api/transport';
import type { Alert } from '../../core/api/records';
import { renderScreen } from '../../test/render';
import { AlertsScreen } from './AlertsScreen';
import { wireMock } from '../../test/wireMock';
import { chooseLanguage } from '../../i18n/language';

vi.mock('../../core/api/catalogue', () => ({ Api: { activeAlerts: vi.fn() } }));

const activeAlerts = wireMock(Api.activeAlerts);

const alert = (id: string, changes: Partial<Alert> = {}): Alert => ({
  id,
  severity: 'warning',
  category: 'weather',
  title: `Alert ${id}`,
  body: `Body ${id}`,
  ...changes,
});

const cardOf = (title: string) => screen.getByText(title).closest('.card') as HTMLElement;
const badgesOf = (title: string) =>
  [...cardOf(title).querySelectorAll('.badge')].map((badge) => [badge.textContent, badge.className]);

function renderAlerts() {
  return renderScreen(<AlertsScreen />, { path: '/alerts' });
}

describe('alerts screen', () => {
  beforeEach(() => {
    activeAlerts.mockReset();
  });

  it('shows the header, loads with the token and lists the alerts in reply order', async () => {
    activeAlerts.mockResolvedValue([
      alert('a1', { severity: 'national_emergency', category: 'security', instructions: 'Stay indoors.' }),
      alert('a2', { severity: 'extreme' as Alert['severity'], instructions: '' }),
      alert('a3', { severity: 'advisory', instructions: null }),
    ]);
    renderAlerts();
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Alerts');
    expect(screen.getByText('Geo-targeted public safety alerts')).toBeTruthy();
    expect(screen.getByText('Loading…')).toBeTruthy();
    await screen.findByText('Alert a1');
    expect(activeAlerts).toHaveBeenCalledExactlyOnceWith();
    expect(screen.getAllByRole('heading', { level: 2 }).map((h) => h.textContent)).toEqual(['Alert a1', 'Alert a2', 'Alert a3']);

    expect(badgesOf('Alert a1')).toEqual([
      ['National emergency', 'badge badge-danger-solid'],
      ['security', 'badge badge-muted'],
    ]);
    expect(cardOf('Alert a1').querySelector('.alert-instructions')?.textContent).toBe('Stay indoors.');
    // A severity the palette lacks is shown raw in the muted tone.
    expect(badgesOf('Alert a2')[0]).toEqual(['extreme', 'badge badge-muted']);
    expect(badgesOf('Alert a3')[0]).toEqual(['Advisory', 'badge badge-info']);
    for (const title of ['Alert a2', 'Alert a3']) {
      expect(cardOf(title).querySelector('.alert-instructions')).toBeNull();
      expect(cardOf(title).querySelector('.alert-body')?.textContent).toBe(title.replace('Alert', 'Body'));
    }
    expect(screen.queryByText('Loading…')).toBeNull();
  });

  it('shows "No active alerts" for an empty list', async () => {
    activeAlerts.mockResolvedValue([]);
    renderAlerts();
    await screen.findByText('No active alerts');
    expect(document.querySelector('.empty-state-description')).toBeNull();
  });

  it.each([
    ['a refusal shows its message', new ApiError(403, 'forbidden', 'Not allowed here'), 'Not allowed here'],
    ['a network failure shows its message', new ConnectionFailure(), 'No connection — check the network and try again.'],
    ['a failure that is not an error object shows the fixed text', 'boom', 'Failed to load alerts'],
    ['a failure with an empty message shows the fixed text', new Error(''), 'Failed to load alerts'],
  ])('%s', async (_case, failure, message) => {
    activeAlerts.mockImplementation(() => Promise.reject(failure));
    renderAlerts();
    expect((await screen.findByRole('alert')).textContent).toBe(message);
    expect(screen.queryByText('Loading…')).toBeNull();
    expect(screen.queryByText('No active alerts')).toBeNull();
  });

  it('asks nothing without a token', async () => {
    renderScreen(<AlertsScreen />, { path: '/alerts', session: { tokens: null } });
    await waitFor(() => expect(screen.getByText('Loading…')).toBeTruthy());
    expect(activeAlerts).not.toHaveBeenCalled();
  });

  it.each([
    ['null', null],
    ['an object', { items: [] }],
  ])('a reply that is %s shows the unreadable-reply message, not an empty list', async (_, reply) => {
    activeAlerts.mockResolvedValueOnce(reply as never);
    renderAlerts();
    expect((await screen.findByRole('alert')).textContent).toBe('The server sent a reply that could not be read.');
    expect(screen.queryByText('No active alerts')).toBeNull();
  });

  it.each([
    ['en', '1 alert could not be shown.'],
    ['sw', 'Tahadhari 1 haikuweza kuonyeshwa.'],
  ] as const)('shows every alert it can read, and says in one line how many it left out (%s)', async (language, line) => {
    chooseLanguage(language);
    const { category: _category, ...withoutCategory } = { id: 'a2', severity: 'warning', category: 'Flood', title: 'River rising', body: 'Move up' };
    activeAlerts.mockResolvedValueOnce([
      { id: 'a1', severity: 'critical', category: 'Fire', title: 'Forest fire', body: 'Leave now', createdAt: 'soon' },
      withoutCategory,
      { title: 'No id, cannot be acted on' },
    ] as never);
    renderAlerts();
    expect(await screen.findByText(line)).toBeTruthy();
    expect(screen.getByText('Forest fire')).toBeTruthy();
    expect(screen.getByText('River rising')).toBeTruthy();
    expect(screen.queryByText('No id, cannot be acted on')).toBeNull();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(document.body.textContent).not.toContain('Invalid Date');
    chooseLanguage('system');
  });
});
