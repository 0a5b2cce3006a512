import { en } from '../../i18n/en';
import type { MockInstance } from 'vitest';
import { fireEvent, screen, waitFor } from '@testing-library/preact';
import { Api } from '../../core/api/catalogue';
import { ApiError, ConnectionFailure } from '../../core/api/transport';
import type { Incident } from '../../core/api/records';
import { act, renderScreen } from '../../test/render';
import { OutboxProvider } from '../../core/outbox/outbox';
import { OutboxStore } from '../../core/outbox/outboxStore';
import { Route, Routes } from 'react-router-dom';
import { ReportScreen } from './ReportScreen';
import { IncidentListScreen } from './IncidentListScreen';
import { deferred } from '../../test/deferred';
import type { ComponentChildren } from 'preact';
import { useLayoutEffect } from 'preact/hooks';
import { chooseLanguage } from '../../i18n/language';
import { sw } from '../../i18n/sw';

vi.mock('../../core/api/catalogue', () => ({ Api: { categories: vi.fn(), createIncident: vi.fn(), myIncidents: vi.fn() } }));

const categories = vi.mocked(Api.categories);
const createIncident = vi.mocked(Api.createIncident);

const CATEGORIES = [
  { slug: 'fire', labelEn: 'Fire' },
  { slug: 'medical', labelEn: 'Medical emergency' },
];
const created = { id: 'inc-new' } as Incident;
const POSITION_MESSAGE = 'Provide a valid location (latitude and longitude).';
const SOS_QUESTION = 'Send an SOS? This reports a critical emergency at the given location.';
const SOS_NEEDS = 'To send an SOS, choose a category and give your position.';

async function renderReport() {
  const view = renderScreen(<ReportScreen />, { path: '/report', routePattern: '/report' });
  await waitFor(() => expect(categories).toHaveBeenCalled());
  return view;
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const fill = (label: string, value: string) => fireEvent.input(field(label), { target: { value } });
const choose = (label: string, value: string) => fireEvent.change(field(label), { target: { value } });
const submitButton = () => screen.getByRole('button', { name: /Submit report|Submitting…/ }) as HTMLButtonElement;
const sosButton = () => screen.getByRole('button', { name: 'SOS' }) as HTMLButtonElement;
const errorLine = () => screen.queryByRole('alert')?.textContent ?? null;
// The labels of the fields marked invalid, each described by the error line.
const invalidFields = () =>
  [...document.querySelectorAll('[aria-invalid="true"]')].map((element) => {
    expect(document.getElementById(element.getAttribute('aria-describedby')!)).toBe(screen.getByRole('alert'));
    return document.querySelector(`label[for="${element.id}"]`)!.textContent;
  });

async function fillForm(values: { category?: string; severity?: string; title?: string; description?: string; lat?: string; lng?: string }) {
  if (values.category !== undefined) {
    await screen.findByRole('option', { name: 'Fire' });
    choose('Category', values.category);
  }
  if (values.severity !== undefined) choose('Severity', values.severity);
  if (values.title !== undefined) fill('Title (optional)', values.title);
  if (values.description !== undefined) fill('Description', values.description);
  if (values.lat !== undefined) fill('Latitude', values.lat);
  if (values.lng !== undefined) fill('Longitude', values.lng);
}

describe('report form', () => {
  let confirm: MockInstance<(message?: string) => boolean>;
  beforeEach(() => {
    categories.mockReset().mockResolvedValue(CATEGORIES);
    createIncident.mockReset();
    confirm = vi.spyOn(window, 'confirm');
  });
  afterEach(() => {
    confirm.mockRestore();
    chooseLanguage('system');
  });

  it("draws the form before the card's shadow, which the engine blurs slowly, and adds the shadow after", async () => {
    // A parent's layout effect runs once the first frame's DOM is in place, before any effect.
    let firstFrame: string | null = null;
    function FirstFrame({ children }: { children: ComponentChildren }) {
      useLayoutEffect(() => void (firstFrame = document.querySelector('.report-card')?.className ?? null), []);
      return <>{children}</>;
    }
    renderScreen(<FirstFrame><ReportScreen /></FirstFrame>, { path: '/report', routePattern: '/report' });
    await waitFor(() => expect(categories).toHaveBeenCalled());
    expect(firstFrame).toBe('card report-card card-unshadowed');
    expect(document.querySelector('.report-card')?.className).toBe('card report-card');
  });

  it('offers the categories in the order received after a placeholder, and the four severities with moderate chosen', async () => {
    await renderReport();
    await screen.findByRole('option', { name: 'Fire' });
    const options = (label: string) => [...(field(label) as unknown as HTMLSelectElement).options].map((o) => [o.value, o.text]);
    expect(options('Category')).toEqual([
      ['', 'Select category…'],
      ['fire', 'Fire'],
      ['medical', 'Medical emergency'],
    ]);
    // Worded as the badges word them.
    expect(options('Severity')).toEqual([
      ['low', 'Low'],
      ['moderate', 'Moderate'],
      ['high', 'High'],
      ['critical', 'Critical'],
    ]);
    expect(field('Severity').value).toBe('moderate');
    expect(field('Latitude').placeholder).toBe('-1.2864');
    expect(field('Longitude').placeholder).toBe('36.8172');
    expect(categories).toHaveBeenCalledWith();
  });

  it.each([
    ['en', ['Select category…', 'Fire', 'Medical emergency', 'Crime in progress', 'Flooding']],
    ['sw', ['Chagua aina…', 'Moto', 'Medical emergency', 'Crime in progress', 'Flooding']],
  ] as const)('names the categories in %s: the Kiswahili name where there is one, else the English one', async (language, names) => {
    chooseLanguage(language);
    categories.mockReset().mockResolvedValue([
      { slug: 'fire', labelEn: 'Fire', labelSw: 'Moto' },
      { slug: 'medical', labelEn: 'Medical emergency' },
      { slug: 'crime', labelEn: 'Crime in progress', labelSw: 42 },
      { slug: 'flood', labelEn: 'Flooding', labelSw: ' ' },
    ] as never);
    await renderReport();
    const select = document.querySelector('#report-category') as HTMLSelectElement;
    await waitFor(() => expect(select.options).toHaveLength(5));
    expect([...select.options].map((option) => option.text)).toEqual(names);
    expect([...select.options].map((option) => option.value)).toEqual(['', 'fire', 'medical', 'crime', 'flood']);
  });

  it('leaves only the placeholder when the categories fail to load, silently', async () => {
    categories.mockReset().mockRejectedValue(new ApiError(500, 'internal', 'Database offline'));
    await renderReport();
    await fillForm({ lat: '1', lng: '2' });
    fireEvent.click(submitButton());
    expect(errorLine()).toBe('Choose an emergency category.');
    expect(screen.queryByText('Database offline')).toBeNull();
    expect((field('Category') as unknown as HTMLSelectElement).options).toHaveLength(1);
  });

  it.each([
    ['null', null],
    ['a page instead of a list', { items: CATEGORIES }],
    ['a category without a slug', [{ labelEn: 'Fire' }]],
  ])('treats categories that are %s as a failed load: only the placeholder, silently', async (_, reply) => {
    categories.mockReset().mockResolvedValue(reply as never);
    await renderReport();
    await act(async () => {});
    expect((field('Category') as unknown as HTMLSelectElement).options).toHaveLength(1);
    await fillForm({ lat: '1', lng: '2' });
    fireEvent.click(submitButton());
    expect(errorLine()).toBe('Choose an emergency category.');
  });

  it.each([
    ['no category and no position', {}, 'Choose an emergency category.'],
    ['no category with a good position', { lat: '-1.2864', lng: '36.8172' }, 'Choose an emergency category.'],
    ['a decimal comma', { category: 'fire', lat: '-1,2864', lng: '36.8172' }, POSITION_MESSAGE],
    ['a blank latitude', { category: 'fire', lat: '', lng: '36.8172' }, POSITION_MESSAGE],
    ['a longitude of blanks only', { category: 'fire', lat: '-1.2864', lng: '   ' }, POSITION_MESSAGE],
    ['both fields blank', { category: 'fire' }, POSITION_MESSAGE],
    ['infinity', { category: 'fire', lat: 'Infinity', lng: '36.8' }, POSITION_MESSAGE],
    ['words', { category: 'fire', lat: 'north', lng: '36.8' }, POSITION_MESSAGE],
  ])('refuses %s before sending anything', async (_case, values, message) => {
    await renderReport();
    await fillForm(values);
    fireEvent.click(submitButton());
    expect(errorLine()).toBe(message);
    expect(createIncident).not.toHaveBeenCalled();
    // The field the message is about is marked, described by it and focused; only that one.
    const named = message === POSITION_MESSAGE ? ['Latitude', 'Longitude'] : ['Category'];
    expect(invalidFields()).toEqual(named);
    expect(document.activeElement).toBe(field(named[0]));
  });

  it('says which fields are required, and marks none invalid before a check', async () => {
    await renderReport();
    const required = ['Category', 'Severity', 'Title (optional)', 'Description', 'Latitude', 'Longitude'].filter(
      (label) => field(label).getAttribute('aria-required') === 'true',
    );
    expect(required).toEqual(['Category', 'Latitude', 'Longitude']);
    expect(invalidFields()).toEqual([]);
  });

  it.each([
    ['out-of-range numbers', '95', '200', 95, 200],
    ['blanks around the numbers', ' -1.2864 ', '\t36.8172 ', -1.2864, 36.8172],
    ['exponent notation', '1e-1', '3.6e1', 0.1, 36],
    ['zero typed on purpose', '0', '0', 0, 0],
  ])('sends %s as numbers', async (_case, lat, lng, latValue, lngValue) => {
    createIncident.mockResolvedValue(created);
    await renderReport();
    await fillForm({ category: 'fire', lat, lng });
    fireEvent.click(submitButton());
    await waitFor(() => expect(createIncident).toHaveBeenCalledOnce());
    expect(createIncident.mock.calls[0][0]).toMatchObject({ lat: latValue, lng: lngValue });
  });

  it('sends a report without an empty title, with an empty description, and moves to the new incident by a push', async () => {
    createIncident.mockResolvedValue(created);
    const view = await renderReport();
    await fillForm({ category: 'medical', severity: 'high', lat: '-1.2864', lng: '36.8172' });
    fireEvent.click(submitButton());
    await waitFor(() => expect(view.location().pathname).toBe('/incidents/inc-new'));
    expect(view.navigationType()).toBe('PUSH');
    // The new incident's screen takes the focus at its heading.
    expect(view.location().state).toEqual({ focusHeading: true });
    expect(createIncident).toHaveBeenCalledWith({
      category: 'medical',
      severity: 'high',
      description: '',
      lat: -1.2864,
      lng: 36.8172,
    });
    expect(confirm).not.toHaveBeenCalled();
  });

  it('disables both buttons while submitting, then shows the refusal and keeps every field', async () => {
    let refuse!: (reason: unknown) => void;
    createIncident.mockReturnValue(new Promise((_, no) => (refuse = no)));
    await renderReport();
    await fillForm({ category: 'fire', title: 'Market fire', description: 'Smoke', lat: '-1.28', lng: '36.81' });
    fireEvent.click(submitButton());
    await waitFor(() => expect(submitButton().textContent).toBe('Submitting…'));
    expect(submitButton().disabled).toBe(true);
    expect(sosButton().disabled).toBe(true);
    expect(sosButton().textContent).toBe('SOS');

    await act(async () => refuse(new ApiError(400, 'validation_error', 'Unknown category')));
    await waitFor(() => expect(errorLine()).toBe('Unknown category'));
    expect(submitButton().textContent).toBe('Submit report');
    expect(submitButton().disabled).toBe(false);
    expect([field('Category').value, field('Title (optional)').value, field('Description').value]).toEqual(['fire', 'Market fire', 'Smoke']);
    expect([field('Latitude').value, field('Longitude').value]).toEqual(['-1.28', '36.81']);
  });

  it('shows the fixed text for a refusal that is not an error object', async () => {
    createIncident.mockRejectedValue('boom');
    await renderReport();
    await fillForm({ category: 'fire', lat: '1', lng: '2' });
    fireEvent.click(submitButton());
    await waitFor(() => expect(errorLine()).toBe('Failed to report incident'));
  });

  it('sends nothing and changes nothing when the SOS is cancelled', async () => {
    confirm.mockReturnValue(false);
    await renderReport();
    await fillForm({ category: 'fire', lat: '1', lng: '2' });
    fireEvent.click(sosButton());
    await act(async () => {});
    expect(confirm).toHaveBeenCalledWith(SOS_QUESTION, { title: 'Emergency SOS', okLabel: 'Send SOS', cancelLabel: "Don't send" });
    expect(createIncident).not.toHaveBeenCalled();
    expect(errorLine()).toBeNull();
    expect(field('Category').value).toBe('fire');
  });

  it.each([
    ['en', SOS_QUESTION, { title: 'Emergency SOS', okLabel: 'Send SOS', cancelLabel: "Don't send" }],
    ['sw', sw['report.sosQuestion'], { title: 'SOS ya dharura', okLabel: 'Tuma SOS', cancelLabel: 'Usitume' }],
  ] as const)("names the SOS dialog and its buttons after what they do, in the chosen language (%s)", async (language, question, texts) => {
    confirm.mockReturnValue(false);
    await renderReport();
    await fillForm({ category: 'fire', lat: '1', lng: '2' });
    chooseLanguage(language);
    try {
      fireEvent.click(sosButton());
      await waitFor(() => expect(confirm).toHaveBeenCalledWith(question, texts));
      expect(createIncident).not.toHaveBeenCalled();
    } finally {
      chooseLanguage('system');
    }
  });

  it.each([
    ['an empty form', {}, ['Category', 'Latitude', 'Longitude']],
    ['no position', { category: 'fire', lat: '', lng: '36.8' }, ['Latitude', 'Longitude']],
    ['no category', { lat: '1', lng: '2' }, ['Category']],
  ])('checks an SOS before asking: with %s it says what an SOS needs and never asks', async (_case, values, invalid) => {
    confirm.mockReturnValue(true);
    await renderReport();
    await fillForm(values);
    fireEvent.click(sosButton());
    await waitFor(() => expect(errorLine()).toBe(SOS_NEEDS));
    expect(confirm).not.toHaveBeenCalled();
    expect(createIncident).not.toHaveBeenCalled();
    expect(invalidFields()).toEqual(invalid);
  });

  it.each([
    ['OK', true, 1],
    ['Cancel', false, 0],
  ])('waits for the host dialog answering with a promise (%s)', async (_case, answer, sends) => {
    const dialog = deferred<boolean>();
    confirm.mockReturnValue(dialog.promise as unknown as boolean);
    createIncident.mockResolvedValue(created);
    const view = await renderReport();
    await fillForm({ category: 'fire', severity: 'low', title: 'Typed title', description: 'Trapped', lat: '-1.2864', lng: '36.8172' });
    fireEvent.click(sosButton());
    await act(async () => {});
    expect(createIncident).not.toHaveBeenCalled();

    await act(async () => dialog.resolve(answer));
    await waitFor(() => expect(createIncident).toHaveBeenCalledTimes(sends));
    if (sends) {
      expect(createIncident).toHaveBeenCalledWith({
        category: 'fire',
        severity: 'critical',
        title: 'SOS emergency',
        description: 'Trapped',
        lat: -1.2864,
        lng: 36.8172,
      });
      await waitFor(() => expect(view.location().pathname).toBe('/incidents/inc-new'));
    } else {
      expect(view.location().pathname).toBe('/report');
      expect(errorLine()).toBeNull();
    }
  });
});

describe('a report that cannot reach the server', () => {
  const ACCOUNT = '+254700000001';
  beforeEach(() => {
    categories.mockReset().mockResolvedValue(CATEGORIES);
    createIncident.mockReset();
    vi.spyOn(window, 'confirm').mockReturnValue(true);
  });
  afterEach(() => {
    vi.restoreAllMocks();
    chooseLanguage('system');
  });
  const renderReportWithOutbox = () =>
    renderScreen(
      <OutboxProvider>
        <ReportScreen />
      </OutboxProvider>,
      { path: '/report', routePattern: '/report' },
    );

  it.each<[string, unknown, boolean, string]>([
    ['no reply at all', new ConnectionFailure(), false, 'No connection — your report is saved and will be sent automatically.'],
    ['a time-out', new ApiError(408, 'http_error', 'Request failed (408)'), false, 'No connection — your report is saved and will be sent automatically.'],
    ['a rate limit', new ApiError(429, 'http_error', 'Request failed (429)'), false, 'No connection — your report is saved and will be sent automatically.'],
    ['an SOS during a server fault', new ApiError(503, 'unavailable', 'Down for maintenance'), true, 'No connection — your SOS has not reached anyone yet. It is saved and will be sent automatically. If you can, call 999 or 112.'],
    ['an ended session', new ApiError(401, 'unauthorized', 'Sign in to continue.'), false, 'Your session has ended — your report is saved and will be sent after you sign in again.'],
    ['an SOS in an ended session', new ApiError(401, 'invalid_token', 'The access token is not valid or has been revoked.'), true, 'Your session has ended — your SOS has not reached anyone yet. It is saved and will be sent after you sign in again. If you can, call 999 or 112.'],
  ])('%s: the report waits in the outbox for its account and the form says so', async (_case, failure, sos, line) => {
    createIncident.mockRejectedValue(failure);
    renderReportWithOutbox();
    await fillForm({ category: 'fire', title: 'Market fire', description: 'Smoke', lat: '-1.28', lng: '36.81' });
    fireEvent.click(sos ? sosButton() : submitButton());
    expect((await screen.findByRole('status')).textContent).toBe(line);
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole('status')));
    expect(errorLine()).toBeNull();
    const [waiting] = OutboxStore.entries(ACCOUNT);
    expect(waiting).toMatchObject({ sos, report: createIncident.mock.calls[0][0] });
    // Emptied, so that pressing again does not keep a second copy.
    expect([field('Category').value, field('Title (optional)').value, field('Latitude').value]).toEqual(['', '', '']);
  });

  it.each<[string, unknown, string]>([
    ['no reply at all', new ConnectionFailure(), 'Hakuna mtandao — SOS yako bado haijamfikia mtu yeyote. Imehifadhiwa na itatumwa yenyewe. Ikiwezekana, piga simu 999 au 112.'],
    [
      'an ended session',
      new ApiError(401, 'unauthorized', 'Sign in to continue.'),
      'Muda wako wa kuingia umekwisha — SOS yako bado haijamfikia mtu yeyote. Imehifadhiwa na itatumwa utakapoingia tena. Ikiwezekana, piga simu 999 au 112.',
    ],
  ])('in Kiswahili, an SOS kept after %s says that it has not reached anyone', async (_case, failure, line) => {
    createIncident.mockRejectedValue(failure);
    renderReportWithOutbox();
    await fillForm({ category: 'fire', lat: '-1.28', lng: '36.81' });
    act(() => chooseLanguage('sw'));
    fireEvent.click(sosButton());
    expect((await screen.findByRole('status')).textContent).toBe(line);
  });

  it.each<[string, unknown, string]>([
    ['a refusal', new ApiError(422, 'validation_error', 'lat is out of range.'), 'lat is out of range.'],
    // The engine's words of a fault of the page are not for the user: the form's own text is.
    ['a fault of the page', new RangeError('Invalid array length'), en['report.failed']],
  ])('%s: the error line as before, and nothing kept', async (_case, failure, message) => {
    createIncident.mockRejectedValue(failure);
    renderReportWithOutbox();
    await fillForm({ category: 'fire', title: 'Market fire', lat: '-1.28', lng: '36.81' });
    fireEvent.click(submitButton());
    await waitFor(() => expect(errorLine()).toBe(message));
    expect(OutboxStore.entries(ACCOUNT)).toEqual([]);
    expect(field('Title (optional)').value).toBe('Market fire');
  });

  it.each<[string, () => Promise<Incident>]>([
    ['an empty reply', () => Promise.resolve(null as unknown as Incident)],
    ['an empty object', () => Promise.resolve({} as Incident)],
    ['an identifier that is not text', () => Promise.resolve({ id: 42 } as unknown as Incident)],
    ['a reply that is not JSON', () => Promise.reject(Object.defineProperty(new SyntaxError('Unexpected token'), 'replyStatus', { value: 201 }))],
  ])('%s to a 2xx: "Report sent." on the incident list, and never sent again', async (_case, reply) => {
    createIncident.mockImplementation(reply);
    vi.mocked(Api.myIncidents).mockResolvedValue([]);
    const view = renderScreen(
      <OutboxProvider>
        <Routes>
          <Route path="/report" element={<ReportScreen />} />
          <Route path="/incidents" element={<IncidentListScreen />} />
        </Routes>
      </OutboxProvider>,
      { path: '/report' },
    );
    await fillForm({ category: 'fire', title: 'Market fire', lat: '-1.28', lng: '36.81' });
    fireEvent.click(submitButton());
    await waitFor(() => expect(view.location().pathname).toBe('/incidents'));
    expect((await screen.findByRole('status')).textContent).toBe('Report sent.');
    expect(screen.queryByRole('alert')).toBeNull();
    expect(OutboxStore.entries(ACCOUNT)).toEqual([]);
    expect(createIncident).toHaveBeenCalledOnce();
  });
});
