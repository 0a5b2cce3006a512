import { screen, waitFor, within } from '@testing-library/preact';
import { Api } from '../../core/api/catalogue';
import { ApiError } from '../../core/api/transport';
import { OutboxProvider } from '../../core/outbox/outbox';
import { OUTBOX_KEY } from '../../core/outbox/outboxStore';
import type { Alert, Incident } from '../../core/api/records';
import { renderScreen } from '../../test/render';
import { DashboardScreen } from './DashboardScreen';
import { wireMock } from '../../test/wireMock';

vi.mock('../../core/api/catalogue', () => ({
  Api: { commandDashboard: vi.fn(), commandIncidents: vi.fn(), activeAlerts: vi.fn(), myIncidents: vi.fn(), createIncident: vi.fn() },
}));

const activeAlerts = wireMock(Api.activeAlerts);
const myIncidents = wireMock(Api.myIncidents);
const createIncident = vi.mocked(Api.createIncident);

const alert = (id: string, severity: string, title: string): Alert => ({
  id,
  severity: severity as Alert['severity'],
  category: 'weather',
  title,
  body: `${title} body`,
});

const incident = (n: number, minutesAgo: number, title: string | null = `Report ${n}`): Incident => ({
  id: `inc-${n}`,
  ref: `VLM-${n}`,
  title,
  categorySlug: 'fire',
  severity: 'high',
  status: 'received',
  lat: 0,
  lng: 0,
  createdAt: new Date(Date.now() - minutesAgo * 60_000).toISOString(),
  updates: [],
});

function renderDashboard() {
  return renderScreen(
    <OutboxProvider>
      <DashboardScreen />
    </OutboxProvider>,
  );
}

const block = (name: string) => screen.getByRole('region', { name });
const rows = (name: string, selector: string) => [...block(name).querySelectorAll(selector)].map((row) => row.textContent);

beforeEach(() => {
  localStorage.clear();
  activeAlerts.mockReset().mockResolvedValue([]);
  myIncidents.mockReset().mockResolvedValue([]);
  createIncident.mockReset().mockReturnValue(new Promise(() => {}));
});

describe("a citizen's dashboard", () => {
  it('offers the way to report first, with the emergency numbers beside it', async () => {
    renderDashboard();
    const button = screen.getByRole('link', { name: 'Report an emergency' });
    expect(button.getAttribute('href')).toBe('/report');
    expect(button.parentElement!.textContent).toContain('In danger now? Call 999 or 112.');
    // The first control after the heading: nothing focusable stands between them.
    const focusable = [...document.querySelectorAll('a, button, input, select, textarea')];
    expect(focusable[0]).toBe(button);
    await waitFor(() => expect(myIncidents).toHaveBeenCalled());
  });

  describe('alerts in force', () => {
    it('shows the gravest three, then in the order received, with badge, title, body and the way to all alerts', async () => {
      activeAlerts.mockResolvedValue([
        alert('a1', 'advisory', 'Road closed'),
        alert('a2', 'critical', 'Flash floods'),
        alert('a3', 'warning', 'Strong winds'),
        alert('a4', 'critical', 'Landslide risk'),
        alert('a5', 'national_emergency', 'Cyclone'),
      ]);
      renderDashboard();
      await waitFor(() => expect(block('Alerts in force').querySelectorAll('.dashboard-alert')).toHaveLength(3));
      expect(rows('Alerts in force', '.dashboard-row-title')).toEqual(['Cyclone', 'Flash floods', 'Landslide risk']);
      expect(rows('Alerts in force', '.badge')).toEqual(['Severity: National emergency', 'Severity: Critical', 'Severity: Critical']);
      expect(rows('Alerts in force', '.dashboard-alert-body')[0]).toBe('Cyclone body');
      expect(within(block('Alerts in force')).getByRole('link', { name: 'All alerts' }).getAttribute('href')).toBe('/alerts');
      expect(screen.getByRole('heading', { level: 2, name: 'Alerts in force' })).toBeTruthy();
    });

    it('says when none is in force', async () => {
      renderDashboard();
      await within(block('Alerts in force')).findByText('No active alerts.');
    });

    it('a failed load with nothing known says so in one line, and the rest of the dashboard stays', async () => {
      activeAlerts.mockRejectedValue(new ApiError(503, 'unavailable', ''));
      myIncidents.mockResolvedValue([incident(1, 5)]);
      renderDashboard();
      await within(block('Alerts in force')).findByText('Failed to load alerts');
      await waitFor(() => expect(rows('My reports', '.dashboard-row-title')).toEqual(['Report 1']));
      expect(screen.getByRole('link', { name: 'Report an emergency' })).toBeTruthy();
    });

    it('a failed refresh keeps what was loaded, under the refresh line with "Retry"', async () => {
      activeAlerts.mockResolvedValueOnce([alert('a1', 'warning', 'Strong winds')]).mockRejectedValueOnce(new TypeError('Failed to fetch'));
      const { setEventCount } = renderDashboard();
      await waitFor(() => expect(rows('Alerts in force', '.dashboard-row-title')).toEqual(['Strong winds']));
      setEventCount(1);
      await within(block('Alerts in force')).findByText(/^Could not refresh — showing what was loaded at /);
      expect(rows('Alerts in force', '.dashboard-row-title')).toEqual(['Strong winds']);
      activeAlerts.mockResolvedValueOnce([alert('a2', 'critical', 'Flash floods')]);
      within(block('Alerts in force')).getByRole('button', { name: 'Retry' }).click();
      await waitFor(() => expect(rows('Alerts in force', '.dashboard-row-title')).toEqual(['Flash floods']));
      expect(within(block('Alerts in force')).queryByText(/^Could not refresh/)).toBeNull();
    });

    it('follows live events', async () => {
      const { setEventCount } = renderDashboard();
      await within(block('Alerts in force')).findByText('No active alerts.');
      activeAlerts.mockResolvedValue([alert('a9', 'critical', 'Flash floods')]);
      setEventCount(1);
      await waitFor(() => expect(rows('Alerts in force', '.dashboard-row-title')).toEqual(['Flash floods']));
    });
  });

  describe('my reports', () => {
    it('shows the newest three with heading, reference, status and a link to each, and the way to all of them', async () => {
      myIncidents.mockResolvedValue([incident(1, 50), incident(2, 5, null), incident(3, 500), incident(4, 20)]);
      renderDashboard();
      await waitFor(() => expect(block('My reports').querySelectorAll('.dashboard-report-row')).toHaveLength(3));
      // Without a title, the category heads the row.
      const links = within(block('My reports')).getAllByRole('link').filter((link) => link.classList.contains('dashboard-row-title'));
      expect(links.map((link) => [link.textContent, link.getAttribute('href')])).toEqual([
        ['fire', '/incidents/inc-2'],
        ['Report 4', '/incidents/inc-4'],
        ['Report 1', '/incidents/inc-1'],
      ]);
      expect(rows('My reports', '.incident-ref')).toEqual(['VLM-2', 'VLM-4', 'VLM-1']);
      expect(rows('My reports', '.badge')).toEqual(['Status: Received', 'Status: Received', 'Status: Received']);
      expect(rows('My reports', '.dashboard-time').every((time) => time !== '')).toBe(true);
      expect(within(block('My reports')).getByRole('link', { name: 'All my reports' }).getAttribute('href')).toBe('/incidents');
    });

    it('says when the user has reported nothing', async () => {
      renderDashboard();
      await within(block('My reports')).findByText('You have not reported anything yet.');
    });

    it('lists the reports waiting to be sent first, with their waiting state', async () => {
      const waiting = {
        id: 'w1',
        account: '+254700000001',
        report: { category: 'fire', severity: 'high', title: 'Market fire', description: '', lat: -1.28, lng: 36.81 },
        sos: false,
        savedAt: new Date().toISOString(),
        tries: 1,
        retryAt: Date.now() + 60_000,
      };
      localStorage.setItem(OUTBOX_KEY, JSON.stringify([waiting]));
      myIncidents.mockResolvedValue([incident(1, 5)]);
      renderDashboard();
      await waitFor(() => expect(rows('My reports', '.dashboard-row-title')).toEqual(['Market fire', 'Report 1']));
      expect(block('My reports').querySelector('.dashboard-report-row')!.textContent).toContain('Waiting to send');
      expect(within(block('My reports')).queryByText('You have not reported anything yet.')).toBeNull();
    });

    it('a failed load with nothing known says so in one line', async () => {
      myIncidents.mockRejectedValue(new ApiError(503, 'unavailable', ''));
      renderDashboard();
      await within(block('My reports')).findByText('Failed to load incidents');
    });
  });
});

describe("a citizen's dashboard offline", () => {
  it('draws both blocks from the last known data, asks the server nothing, and still offers the report form', async () => {
    const { LastKnown } = await import('../../core/shared/lastKnown');
    LastKnown.write('+254700000001', 'alerts', [alert('a1', 'warning', 'Strong winds')]);
    LastKnown.write('+254700000001', 'myIncidents', [incident(1, 5)]);
    renderScreen(
      <OutboxProvider>
        <DashboardScreen />
      </OutboxProvider>,
      { session: { status: 'offline' } },
    );
    await waitFor(() => expect(rows('Alerts in force', '.dashboard-row-title')).toEqual(['Strong winds']));
    expect(rows('My reports', '.dashboard-row-title')).toEqual(['Report 1']);
    expect(activeAlerts).not.toHaveBeenCalled();
    expect(myIncidents).not.toHaveBeenCalled();
    expect(screen.getByRole('link', { name: 'Report an emergency' }).getAttribute('href')).toBe('/report');
  });
});
