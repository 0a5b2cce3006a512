import { fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { Api } from '../../core/api/catalogue';
import { ApiError } from '../../core/api/transport';
import type { Incident, Profile } from '../../core/api/records';
import { act, renderScreen } from '../../test/render';
import { IncidentCardList } from './IncidentCardList';
import { IncidentListScreen } from './IncidentListScreen';
import { deferred } from '../../test/deferred';
import { wireMock } from '../../test/wireMock';

vi.mock('../../core/api/catalogue', () => ({ Api: { commandIncidents: vi.fn(), myIncidents: vi.fn() } }));

const commandIncidents = wireMock(Api.commandIncidents);
const myIncidents = wireMock(Api.myIncidents);

const incident = (id: string, changes: Partial<Incident> = {}): Incident => ({
  id,
  ref: `VLM-24-${id}`,
  title: `Incident ${id}`,
  categorySlug: 'fire',
  severity: 'high',
  status: 'en_route',
  lat: -1.2864,
  lng: 36.8172,
  createdAt: '2024-05-01T10:00:00Z',
  updates: [],
  ...changes,
});

const asDispatcher: Profile = { user: { fullName: 'Brian Otieno', roles: ['dispatcher'] } as Profile['user'] };
const asCitizen: Profile = { user: { fullName: 'Amina Wanjiru', roles: [] } as Profile['user'] };

const renderList = (me: Profile) => renderScreen(<IncidentListScreen />, { session: { me }, path: '/incidents' });
const titles = () => [...document.querySelectorAll('.incident-card-title')].map((title) => title.textContent);
const loading = () => screen.queryByText('Loading…');
// Lets every reply already given run its handlers, then redraws.
const settle = () => act(() => new Promise<void>((done) => setTimeout(done, 0)));

describe('incident list', () => {
  beforeEach(() => {
    commandIncidents.mockReset();
    myIncidents.mockReset();
  });

  it('shows a command user every incident in the network, from the command list without filters', async () => {
    commandIncidents.mockResolvedValue({ items: [incident('1'), incident('2')] });
    renderList(asDispatcher);
    expect(screen.getByText('All incidents across the network (live)')).toBeTruthy();
    expect(loading()).not.toBeNull();
    await waitFor(() => expect(titles()).toEqual(['Incident 1', 'Incident 2']));
    expect(commandIncidents).toHaveBeenCalledExactlyOnceWith();
    expect(myIncidents).not.toHaveBeenCalled();
  });

  it('narrows a command user\'s list by the query in the location, marks the text found, and keeps the query there', async () => {
    commandIncidents.mockResolvedValue({
      items: [
        incident('1', { title: 'Market fire', severity: 'critical' }),
        incident('2', { title: 'Kiosk fire', severity: 'high' }),
        incident('3', { title: 'Flooded road', severity: 'critical', categorySlug: 'flood' }),
      ],
    });
    const view = renderScreen(<IncidentListScreen />, { session: { me: asDispatcher }, path: '/incidents?q=FIRE&severity=critical' });
    await waitFor(() => expect(titles()).toEqual(['Market fire']));
    const field = screen.getByLabelText('Search incidents') as HTMLInputElement;
    expect(field.value).toBe('FIRE');
    expect(screen.getByRole('button', { name: 'Critical' }).getAttribute('aria-pressed')).toBe('true');
    expect(screen.getByText('1 of 3')).toBeTruthy();
    expect([...document.querySelectorAll('.incident-card-title mark')].map((mark) => mark.textContent)).toEqual(['fire']);

    fireEvent.click(screen.getByRole('button', { name: 'Critical' }));
    await waitFor(() => expect(titles()).toEqual(['Market fire', 'Kiosk fire']));
    expect(view.location().search).toBe('?q=FIRE');
    fireEvent.input(field, { target: { value: 'road' } });
    await waitFor(() => expect(titles()).toEqual(['Flooded road']));
    expect(view.location().search).toBe('?q=road');
    expect(view.navigationType()).toBe('REPLACE');

    // A live reload keeps the narrowed view.
    commandIncidents.mockResolvedValue({ items: [incident('4', { title: 'Road blocked' }), incident('3', { title: 'Flooded road' })] });
    view.setEventCount(1);
    await waitFor(() => expect(titles()).toEqual(['Road blocked', 'Flooded road']));
    expect(screen.getByText('2 of 2')).toBeTruthy();
  });

  it('says so when nothing matches, and offers no finder to citizens', async () => {
    commandIncidents.mockResolvedValue({ items: [incident('1')] });
    renderScreen(<IncidentListScreen />, { session: { me: asDispatcher }, path: '/incidents?q=earthquake' });
    await screen.findByText('No incidents match');
    myIncidents.mockResolvedValue([incident('7')]);
    renderScreen(<IncidentListScreen />, { session: { me: asCitizen }, path: '/incidents?q=earthquake' });
    await waitFor(() => expect(titles()).toEqual(['Incident 7']));
    expect(screen.queryAllByLabelText('Search incidents')).toHaveLength(1);
  });

  it('shows anyone else their own reports', async () => {
    myIncidents.mockResolvedValue([incident('7')]);
    renderList(asCitizen);
    expect(screen.getByText('Your reported incidents')).toBeTruthy();
    await waitFor(() => expect(titles()).toEqual(['Incident 7']));
    expect(myIncidents).toHaveBeenCalledExactlyOnceWith();
    expect(commandIncidents).not.toHaveBeenCalled();
  });

  it('draws each card as a link with the reference, badges, title (else category) and time', async () => {
    myIncidents.mockResolvedValue([incident('1', { title: '', categorySlug: 'flood', severity: 'extreme' as never })]);
    renderList(asCitizen);
    await waitFor(() => expect(titles()).toEqual(['flood']));
    const card = document.querySelector('a.incident-card-link') as HTMLAnchorElement;
    expect(card.getAttribute('href')).toBe('/incidents/1');
    expect(card.querySelector('.incident-ref')!.textContent).toBe('VLM-24-1');
    const badges = [...card.querySelectorAll('.badge')].map((badge) => [badge.textContent, badge.className]);
    expect(badges).toEqual([
      ['Severity: Extreme', 'badge badge-muted'],
      ['Status: En route', 'badge badge-warning'],
    ]);
    expect(card.querySelector('.incident-card-time')!.textContent).toBe(new Date('2024-05-01T10:00:00Z').toLocaleString());
    expect(screen.getByRole('link', { name: 'Report emergency' }).getAttribute('href')).toBe('/report');
  });

  it.each([
    ['an empty list', () => myIncidents.mockResolvedValue([]), 'No incidents yet'],
    ['a refusal with the server message', () => myIncidents.mockRejectedValue(new ApiError(500, 'internal', 'Database offline')), 'Database offline'],
    ['a failure that is not an error object', () => myIncidents.mockRejectedValue('boom'), 'Failed to load incidents'],
    ['a refusal with an empty message', () => myIncidents.mockRejectedValue(new ApiError(500, 'internal', '')), 'Failed to load incidents'],
  ])('shows %s in place of the list', async (_case, arrange, text) => {
    arrange();
    renderList(asCitizen);
    await screen.findByText(text);
    expect(loading()).toBeNull();
    expect(titles()).toEqual([]);
  });

  it('reloads on every live event, showing Loading… while the reload runs', async () => {
    const reload = deferred<{ items: Incident[] }>();
    commandIncidents.mockResolvedValueOnce({ items: [incident('1')] }).mockReturnValueOnce(reload.promise);
    const view = renderList(asDispatcher);
    await waitFor(() => expect(titles()).toEqual(['Incident 1']));
    view.setEventCount(1);
    expect(loading()).not.toBeNull();
    expect(titles()).toEqual([]);
    reload.resolve({ items: [incident('2'), incident('1')] });
    await settle();
    expect(titles()).toEqual(['Incident 2', 'Incident 1']);
    expect(commandIncidents).toHaveBeenCalledTimes(2);
  });

  it('a reload that succeeds replaces an earlier load error with its list, showing Loading… while it runs', async () => {
    const reload = deferred<{ items: Incident[] }>();
    commandIncidents.mockRejectedValueOnce(new ApiError(503, 'unavailable', 'Service unavailable')).mockReturnValueOnce(reload.promise);
    const view = renderList(asDispatcher);
    await screen.findByText('Service unavailable');
    view.setEventCount(1);
    expect(loading()).not.toBeNull();
    reload.resolve({ items: [incident('1')] });
    await settle();
    expect(screen.queryByText('Service unavailable')).toBeNull();
    expect(titles()).toEqual(['Incident 1']);
  });

  it('reloads a citizen\'s own reports on a live event too', async () => {
    myIncidents.mockResolvedValueOnce([incident('7')]).mockResolvedValueOnce([incident('7'), incident('8')]);
    const view = renderList(asCitizen);
    await waitFor(() => expect(titles()).toEqual(['Incident 7']));
    view.setEventCount(1);
    await waitFor(() => expect(titles()).toEqual(['Incident 7', 'Incident 8']));
    expect(myIncidents).toHaveBeenCalledTimes(2);
  });

  it('folds live events that come while a load runs into one more load, whose reply is the one shown', async () => {
    const first = deferred<{ items: Incident[] }>();
    const second = deferred<{ items: Incident[] }>();
    commandIncidents.mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
    const view = renderList(asDispatcher);
    view.setEventCount(1);
    view.setEventCount(2);
    view.setEventCount(3);
    expect(commandIncidents).toHaveBeenCalledTimes(1);

    // The first reply is in, but events came after it was asked for: Loading… stays for the next.
    first.resolve({ items: [incident('stale')] });
    await settle();
    expect(commandIncidents).toHaveBeenCalledTimes(2);
    expect(loading()).not.toBeNull();
    second.resolve({ items: [incident('newest')] });
    await settle();
    expect(loading()).toBeNull();
    expect(titles()).toEqual(['Incident newest']);
    expect(commandIncidents).toHaveBeenCalledTimes(2);
  });
});

// Idle callbacks the test hands out one at a time; cancelled ones simply leave the queue.
function idleQueue() {
  const waiting = new Map<number, () => void>();
  let next = 0;
  vi.stubGlobal('requestIdleCallback', (run: () => void) => {
    next += 1;
    waiting.set(next, run);
    return next;
  });
  vi.stubGlobal('cancelIdleCallback', (handle: number) => waiting.delete(handle));
  return {
    pending: () => waiting.size,
    runOne: () =>
      act(() => {
        const [handle, run] = waiting.entries().next().value!;
        waiting.delete(handle);
        run();
      }),
    async runAll() {
      while (waiting.size > 0) await this.runOne();
    },
  };
}

const many = (count: number, prefix: string) => Array.from({ length: count }, (_, index) => incident(`${prefix}${index}`));
const titlesOf = (incidents: Incident[]) => incidents.map((item) => item.title);

describe('incident list with thousands of incidents', () => {
  beforeEach(() => {
    commandIncidents.mockReset();
  });
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it('draws the first screenful with the list, then the rest in idle moments, in reply order and as plain cards', async () => {
    const idle = idleQueue();
    const incidents = many(600, 'n');
    commandIncidents.mockResolvedValue({ items: incidents });
    renderList(asDispatcher);
    await settle();
    expect(titles()).toEqual(titlesOf(incidents.slice(0, 40)));
    const drawn = [];
    while (idle.pending() > 0) {
      await idle.runOne();
      drawn.push(titles().length);
    }
    expect(drawn).toEqual([290, 540, 600]);
    expect(titles()).toEqual(titlesOf(incidents));
    const rows = [...document.querySelector('.card-list')!.children];
    expect(rows.every((row) => row.matches('a.incident-card-link'))).toBe(true);
    expect(rows.map((row) => row.getAttribute('href'))).toEqual(incidents.map((item) => `/incidents/${item.id}`));
  });

  // Real timers and 600 rows in the DOM emulation: on a loaded machine that takes seconds.
  it('adds the rest with a timer where the engine has no idle callbacks', { timeout: 30_000 }, async () => {
    const incidents = many(600, 't');
    commandIncidents.mockResolvedValue({ items: incidents });
    renderList(asDispatcher);
    await waitFor(() => expect(titles()).toEqual(titlesOf(incidents)), { timeout: 25_000 });
  });

  it('drops the older list\'s pending steps on a reload, and draws the newer list from its own first screenful', async () => {
    const idle = idleQueue();
    const older = many(600, 'old');
    const newer = many(300, 'new');
    const reload = deferred<{ items: Incident[] }>();
    commandIncidents.mockResolvedValueOnce({ items: older }).mockReturnValueOnce(reload.promise);
    const view = renderList(asDispatcher);
    await settle();
    await idle.runOne();
    expect(titles()).toHaveLength(290);
    expect(idle.pending()).toBe(1);

    view.setEventCount(1);
    expect(loading()).not.toBeNull();
    expect(idle.pending()).toBe(0);
    reload.resolve({ items: newer });
    await settle();
    expect(titles()).toEqual(titlesOf(newer.slice(0, 40)));
    await idle.runAll();
    expect(titles()).toEqual(titlesOf(newer));
  });

  it('replaces a list handed over while it is still growing without drawing any of the old one', async () => {
    const idle = idleQueue();
    const older = many(600, 'old');
    const newer = many(100, 'new');
    const view = render(<IncidentCardList incidents={older} hrefPrefix="" term="" />);
    await idle.runOne();
    expect(titles()).toHaveLength(290);
    view.rerender(<IncidentCardList incidents={newer} hrefPrefix="" term="" />);
    expect(titles()).toEqual(titlesOf(newer.slice(0, 40)));
    await idle.runAll();
    expect(titles()).toEqual(titlesOf(newer));
  });

  it('drops pending steps when the screen is left', async () => {
    const idle = idleQueue();
    commandIncidents.mockResolvedValue({ items: many(600, 'n') });
    const view = renderList(asDispatcher);
    await settle();
    expect(idle.pending()).toBe(1);
    view.unmount();
    expect(idle.pending()).toBe(0);
  });
});
