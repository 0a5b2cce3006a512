import { screen } from '@testing-library/preact';
import { Api } from '../../core/api/catalogue';
import { ApiError } from '../../core/api/transport';
import type { DisasterDashboard, DisasterEvent } from '../../core/api/records';
import { act, renderScreen } from '../../test/render';
import { DisastersScreen } from './DisastersScreen';
import { deferred } from '../../test/deferred';
import { wireMock } from '../../test/wireMock';
import { chooseLanguage } from '../../i18n/language';

vi.mock('../../core/api/catalogue', () => ({ Api: { disasters: vi.fn(), disasterDashboard: vi.fn() } }));

const disasters = wireMock(Api.disasters);
const disasterDashboard = wireMock(Api.disasterDashboard);

const event = (id: string, changes: Partial<DisasterEvent> = {}): DisasterEvent => ({
  id,
  name: `Event ${id}`,
  type: 'flood',
  severity: 'severe',
  status: 'active',
  ...changes,
});

const summary: DisasterDashboard = {
  activeDisasters: 3,
  affectedEstimate: 352000,
  byType: [
    { type: 'flood', count: 2 },
    { type: 'drought', count: 1 },
  ],
};

const tiles = () =>
  [...document.querySelectorAll('.stat-tile')].map((tile) => [tile.querySelector('.stat-value')?.textContent, tile.querySelector('.stat-label')?.textContent]);
const byTypeRows = () =>
  [...document.querySelectorAll('.disaster-by-type-row')].map((row) => [...row.children].map((cell) => cell.textContent));
const cardOf = (name: string) => screen.getByText(name).closest('.card') as HTMLElement;

function renderDisasters() {
  return renderScreen(<DisastersScreen />, { path: '/disasters' });
}

describe('disasters screen', () => {
  beforeEach(() => {
    disasters.mockReset();
    disasterDashboard.mockReset();
  });
  afterEach(() => chooseLanguage('system'));

  it('asks for both at once and shows the summary above the events, counts grouped and known codes in words', async () => {
    disasters.mockResolvedValue([
      event('d1', { areaName: 'Tana River' }),
      event('d2', { type: 'drought', areaName: null, severity: 'critical', status: 'monitoring' }),
      event('d3', { type: 'landslide', areaName: '' }),
    ]);
    disasterDashboard.mockResolvedValue(summary);
    renderDisasters();
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Disasters');
    expect(screen.getByText('Disaster events and situational awareness')).toBeTruthy();
    expect(screen.getByText('Loading…')).toBeTruthy();
    expect(disasters).toHaveBeenCalledWith();
    expect(disasterDashboard).toHaveBeenCalledWith();
    await screen.findByText('Event d1');

    expect(tiles()).toEqual([
      ['3', 'Active disasters'],
      ['352,000', 'Affected estimate'],
    ]);
    expect(screen.getByText('By type')).toBeTruthy();
    expect(byTypeRows()).toEqual([
      ['Flood', '2'],
      ['Drought', '1'],
    ]);
    expect([...document.querySelectorAll('.disaster-name')].map((n) => n.textContent)).toEqual(['Event d1', 'Event d2', 'Event d3']);
    expect(cardOf('Event d1').querySelector('.disaster-detail')?.textContent).toBe('Flood · Tana River');
    expect(cardOf('Event d2').querySelector('.disaster-detail')?.textContent).toBe('Drought');
    expect(cardOf('Event d3').querySelector('.disaster-detail')?.textContent).toBe('Landslide');
    // Every disaster severity takes the warning tone, even one the alert palette knows; a state the
    // page does not know is shown as sent.
    expect([...cardOf('Event d2').querySelectorAll('.badge')].map((b) => [b.textContent, b.className])).toEqual([
      ['Critical', 'badge badge-warning'],
      ['monitoring', 'badge badge-muted'],
    ]);
    expect([...cardOf('Event d1').querySelectorAll('.badge')].map((b) => b.textContent)).toEqual(['Severe', 'Active']);
  });

  it('speaks Kiswahili: the codes it knows in words, the others as sent, counts grouped', async () => {
    chooseLanguage('sw');
    disasters.mockResolvedValue([
      event('d1', { areaName: 'Tana River' }),
      event('d2', { type: 'volcano', severity: 'critical', status: 'monitoring' }),
    ]);
    disasterDashboard.mockResolvedValue({ ...summary, affectedEstimate: 1250000 });
    renderDisasters();
    await screen.findByText('Event d1');
    expect(tiles()).toEqual([
      ['3', 'Maafa yanayoendelea'],
      ['1,250,000', 'Makadirio ya walioathirika'],
    ]);
    expect(byTypeRows()).toEqual([
      ['Mafuriko', '2'],
      ['Ukame', '1'],
    ]);
    expect(cardOf('Event d1').querySelector('.disaster-detail')?.textContent).toBe('Mafuriko · Tana River');
    expect([...cardOf('Event d1').querySelectorAll('.badge')].map((b) => b.textContent)).toEqual(['Hatari kali', 'Yanaendelea']);
    expect(cardOf('Event d2').querySelector('.disaster-detail')?.textContent).toBe('volcano');
    expect([...cardOf('Event d2').querySelectorAll('.badge')].map((b) => b.textContent)).toEqual(['Hatari kubwa sana', 'monitoring']);
  });

  it('shows the summary with an empty "By type" and "No disaster events" when there are none', async () => {
    disasters.mockResolvedValue([]);
    disasterDashboard.mockResolvedValue({ ...summary, byType: [] });
    renderDisasters();
    await screen.findByText('No disaster events');
    expect(tiles().length).toBe(2);
    expect(screen.getByText('By type')).toBeTruthy();
    expect(byTypeRows()).toEqual([]);
  });

  it('shows the events without summary cards when the summary reply has no body', async () => {
    disasters.mockResolvedValue([event('d1')]);
    disasterDashboard.mockResolvedValue(null as unknown as DisasterDashboard);
    renderDisasters();
    await screen.findByText('Event d1');
    expect(document.querySelector('.disaster-summary')).toBeNull();
  });

  it.each([
    ['only the summary fails', 'ok', new ApiError(500, 'server_error', 'Summary unavailable'), 'Summary unavailable'],
    ['only the events fail', new ApiError(403, 'forbidden', 'Forbidden'), 'ok', 'Forbidden'],
    ['a failure that is not an error object', 'ok', { reason: 'x' }, 'Failed to load disasters'],
  ])('%s: the message and neither summary nor events', async (_case, eventsOutcome, summaryOutcome, message) => {
    if (eventsOutcome === 'ok') disasters.mockResolvedValue([event('d1')]);
    else disasters.mockRejectedValue(eventsOutcome);
    if (summaryOutcome === 'ok') disasterDashboard.mockResolvedValue(summary);
    else disasterDashboard.mockRejectedValue(summaryOutcome);
    renderDisasters();
    expect((await screen.findByRole('alert')).textContent).toBe(message);
    expect(screen.queryByText('Event d1')).toBeNull();
    expect(document.querySelector('.stat-tile')).toBeNull();
    expect(screen.queryByText('No disaster events')).toBeNull();
  });

  it.each([
    ['a record', { flood: 2 }],
    ['text', 'flood'],
    ['a list holding null', [null]],
  ])('takes the failed-load path for a summary whose byType is %s', async (_case, byType) => {
    disasters.mockResolvedValue([event('d1')]);
    disasterDashboard.mockResolvedValue({ ...summary, byType } as unknown as DisasterDashboard);
    renderDisasters();
    expect((await screen.findByRole('alert')).textContent).toBe('The server sent a reply that could not be read.');
    expect(screen.queryByText('Event d1')).toBeNull();
  });

  it('reports the failure that came first when both fail', async () => {
    const events = deferred<DisasterEvent[]>();
    const dashboard = deferred<DisasterDashboard>();
    disasters.mockReturnValue(events.promise);
    disasterDashboard.mockReturnValue(dashboard.promise);
    renderDisasters();
    await act(async () => dashboard.reject(new Error('Summary failed first')));
    await act(async () => events.reject(new Error('Events failed second')));
    expect(screen.getByRole('alert').textContent).toBe('Summary failed first');
  });

  it('stays loading until both replies are in', async () => {
    const dashboard = deferred<DisasterDashboard>();
    disasters.mockResolvedValue([event('d1')]);
    disasterDashboard.mockReturnValue(dashboard.promise);
    renderDisasters();
    await act(async () => {});
    expect(screen.getByText('Loading…')).toBeTruthy();
    expect(screen.queryByText('Event d1')).toBeNull();
    dashboard.resolve(summary);
    await screen.findByText('Event d1');
  });
});
