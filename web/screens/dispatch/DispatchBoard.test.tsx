import { fireEvent, screen, waitFor, within } from '@testing-library/preact';
import { Api } from '../../core/api/catalogue';
import { ApiError, ConnectionFailure } from '../../core/api/transport';
import type { Incident, Organization } from '../../core/api/records';
import { act, renderScreen } from '../../test/render';
import { DispatchBoard } from './DispatchBoard';
import { deferred } from '../../test/deferred';
import { wireMock } from '../../test/wireMock';

vi.mock('../../core/api/catalogue', () => ({
  Api: { commandIncidents: vi.fn(), eligibleOrganizations: vi.fn(), assignIncident: vi.fn() },
}));

const commandIncidents = wireMock(Api.commandIncidents);
const eligibleOrganizations = wireMock(Api.eligibleOrganizations);
const assignIncident = wireMock(Api.assignIncident);

const incident = (id: string, ref: string, title: string | null, severity = 'high', categorySlug = 'fire'): Incident => ({
  id,
  ref,
  title,
  categorySlug,
  severity: severity as Incident['severity'],
  status: 'verified',
  lat: -1.28,
  lng: 36.82,
  createdAt: '2024-05-01T10:00:00Z',
  updates: [],
});

const FIRE = incident('inc-1', 'VLM-24-0001', 'Warehouse fire', 'critical');
const MEDICAL = incident('inc-2', 'VLM-24-0002', null, 'extreme', 'medical');
const FIRE_BRIGADE: Organization = { id: 'org-fire', name: 'City Fire Brigade', type: 'fire_service' };
const RED_CROSS: Organization = { id: 'org-rc', name: 'Red Cross', type: 'humanitarian' };
const AMBULANCE: Organization = { id: 'org-ems', name: 'Medical Services', type: 'ambulance' };

const card = (ref: string) => screen.getByText(ref).closest('.card') as HTMLElement;
// Each row's button is named after its incident, as a sighted user reads it from the row.
const rowButton = (ref: string, name: 'Assign' | 'Close') => {
  const button = within(card(ref)).getByRole('button', { name: `${name} ${ref}` });
  expect(button.textContent).toBe(name);
  return button;
};
const choice = () => screen.getByRole('combobox', { name: 'Organisation' }) as HTMLSelectElement;
const optionLabels = () => Array.from(choice().options).map((option) => option.textContent);
const dispatchButton = () => screen.getByRole('button', { name: 'Dispatch' }) as HTMLButtonElement;
const pick = (value: string) => fireEvent.change(choice(), { target: { value } });

async function renderBoard() {
  const view = renderScreen(<DispatchBoard />);
  await screen.findByText(FIRE.ref);
  return view;
}

async function openPanel(ref: string, organizations: Organization[]) {
  eligibleOrganizations.mockResolvedValueOnce(organizations);
  fireEvent.click(rowButton(ref, 'Assign'));
  if (organizations.length > 0) await waitFor(() => expect(optionLabels()).toHaveLength(organizations.length + 1));
}

describe('dispatch board', () => {
  beforeEach(() => {
    commandIncidents.mockReset().mockResolvedValue({ items: [FIRE, MEDICAL] });
    eligibleOrganizations.mockReset();
    assignIncident.mockReset();
  });

  it('lists verified incidents with ref, severity badge and title, or the category without one', async () => {
    await renderBoard();
    expect(commandIncidents).toHaveBeenCalledWith({ status: 'verified' });
    // The badge says its kind to assistive technology only.
    const badge = (ref: string) => card(ref).querySelector('.badge')!;
    expect([badge(FIRE.ref).textContent, badge(FIRE.ref).className]).toEqual(['Severity: Critical', 'badge badge-danger-solid']);
    expect(within(card(FIRE.ref)).getByText('Severity:').className).toBe('visually-hidden');
    expect(within(card(FIRE.ref)).getByText('Warehouse fire')).toBeTruthy();
    expect([badge(MEDICAL.ref).textContent, badge(MEDICAL.ref).className]).toEqual(['Severity: Extreme', 'badge badge-muted']);
    expect(within(card(MEDICAL.ref)).getByText('medical')).toBeTruthy();
    expect(screen.queryByRole('combobox')).toBeNull();
  });

  it.each([
    ['fails', () => commandIncidents.mockRejectedValueOnce(new ApiError(403, 'forbidden', 'This needs a command-centre role.'))],
    ['is empty', () => commandIncidents.mockResolvedValueOnce({ items: [] })],
  ])('shows the empty state without a message when the list %s', async (_name, arrange) => {
    arrange();
    renderScreen(<DispatchBoard />);
    await waitFor(() => expect(commandIncidents).toHaveBeenCalled());
    expect(await screen.findByText('No incidents to dispatch')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('opens a panel with the eligible organisations and keeps Dispatch disabled until one is chosen', async () => {
    await renderBoard();
    await openPanel(FIRE.ref, [FIRE_BRIGADE, RED_CROSS]);
    expect(eligibleOrganizations).toHaveBeenCalledWith(FIRE.id);
    expect(rowButton(FIRE.ref, 'Close')).toBeTruthy();
    expect(optionLabels()).toEqual(['Select organisation…', 'City Fire Brigade (fire service)', 'Red Cross (humanitarian)']);
    expect(choice().value).toBe('');
    expect(dispatchButton().disabled).toBe(true);
    pick(RED_CROSS.id);
    expect(dispatchButton().disabled).toBe(false);
    pick('');
    expect(dispatchButton().disabled).toBe(true);
  });

  it('offers only the placeholder when the eligible organisations fail to load', async () => {
    await renderBoard();
    eligibleOrganizations.mockRejectedValueOnce(new ApiError(500, 'server_error', 'Boom'));
    fireEvent.click(rowButton(FIRE.ref, 'Assign'));
    await waitFor(() => expect(eligibleOrganizations).toHaveBeenCalled());
    await act(async () => {});
    expect(optionLabels()).toEqual(['Select organisation…']);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('dispatches the chosen organisation, says so in a focused line and loads the queue again', async () => {
    await renderBoard();
    await openPanel(FIRE.ref, [FIRE_BRIGADE, RED_CROSS]);
    pick(FIRE_BRIGADE.id);
    assignIncident.mockResolvedValueOnce({});
    // The server no longer offers the dispatched incident.
    commandIncidents.mockResolvedValueOnce({ items: [MEDICAL] });
    fireEvent.click(dispatchButton());
    await waitFor(() => expect(screen.queryByText(FIRE.ref)).toBeNull());
    expect(assignIncident).toHaveBeenCalledWith(FIRE.id, { organizationId: FIRE_BRIGADE.id });
    expect(commandIncidents).toHaveBeenCalledTimes(2);
    const notice = screen.getByRole('status');
    expect(notice.textContent).toBe('VLM-24-0001 dispatched to City Fire Brigade.');
    await waitFor(() => expect(document.activeElement).toBe(notice));
    expect(screen.queryByRole('alert')).toBeNull();
    // Opening another panel takes the line away.
    await openPanel(MEDICAL.ref, [AMBULANCE]);
    expect(screen.getByRole('status').textContent).toBe('');
  });

  it.each([
    ['an API refusal by its message', new ApiError(409, 'invalid_state', 'VLM-24-0001 is assigned and cannot be assigned.'), 'VLM-24-0001 is assigned and cannot be assigned.'],
    ['a network failure by its message', new ConnectionFailure(), 'No connection — check the network and try again.'],
    ['a failure that is not an error object by the fixed text', 'nope', 'Assign failed'],
    ['an error with an empty message by the fixed text', new Error(''), 'Assign failed'],
  ])('shows %s and keeps the panel open with its choice', async (_name, failure, message) => {
    await renderBoard();
    await openPanel(FIRE.ref, [FIRE_BRIGADE, RED_CROSS]);
    pick(RED_CROSS.id);
    assignIncident.mockRejectedValueOnce(failure);
    fireEvent.click(dispatchButton());
    await waitFor(() => expect(assignIncident).toHaveBeenCalled());
    await act(async () => {});
    expect(screen.getByRole('alert').textContent).toBe(message);
    expect(choice().value).toBe(RED_CROSS.id);
    expect(rowButton(FIRE.ref, 'Close')).toBeTruthy();
  });

  it('keeps a shown error on Close and clears it when another panel opens, with nothing chosen there', async () => {
    await renderBoard();
    await openPanel(FIRE.ref, [FIRE_BRIGADE]);
    pick(FIRE_BRIGADE.id);
    assignIncident.mockRejectedValueOnce(new ApiError(409, 'invalid_state', 'Already assigned'));
    fireEvent.click(dispatchButton());
    await screen.findByRole('alert');

    fireEvent.click(rowButton(FIRE.ref, 'Close'));
    expect(screen.queryByRole('combobox')).toBeNull();
    expect(screen.getByRole('alert').textContent).toBe('Already assigned');

    await openPanel(FIRE.ref, [FIRE_BRIGADE]);
    expect(screen.queryByRole('alert')).toBeNull();
    pick(FIRE_BRIGADE.id);
    assignIncident.mockRejectedValueOnce(new ApiError(409, 'invalid_state', 'Already assigned'));
    fireEvent.click(dispatchButton());
    await screen.findByRole('alert');

    await openPanel(MEDICAL.ref, [RED_CROSS, AMBULANCE]);
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getAllByRole('combobox')).toHaveLength(1);
    expect(rowButton(FIRE.ref, 'Assign')).toBeTruthy();
    expect(rowButton(MEDICAL.ref, 'Close')).toBeTruthy();
    expect(choice().value).toBe('');
    expect(dispatchButton().disabled).toBe(true);
  });

  it('clears a shown error when Dispatch is pressed again', async () => {
    await renderBoard();
    await openPanel(FIRE.ref, [FIRE_BRIGADE]);
    pick(FIRE_BRIGADE.id);
    assignIncident.mockRejectedValueOnce(new ApiError(503, 'unavailable', 'Try later'));
    fireEvent.click(dispatchButton());
    await screen.findByRole('alert');
    const pending = deferred<unknown>();
    assignIncident.mockReturnValueOnce(pending.promise);
    fireEvent.click(dispatchButton());
    await waitFor(() => expect(screen.queryByRole('alert')).toBeNull());
    await act(async () => pending.resolve({}));
  });

  describe('late replies of the eligible organisations', () => {
    it('a reply for a replaced panel never fills the open one', async () => {
      await renderBoard();
      const first = deferred<Organization[]>();
      const second = deferred<Organization[]>();
      eligibleOrganizations.mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
      fireEvent.click(rowButton(FIRE.ref, 'Assign'));
      fireEvent.click(rowButton(MEDICAL.ref, 'Assign'));
      expect(optionLabels()).toEqual(['Select organisation…']);

      await act(async () => second.resolve([RED_CROSS]));
      expect(optionLabels()).toEqual(['Select organisation…', 'Red Cross (humanitarian)']);
      await act(async () => first.resolve([FIRE_BRIGADE]));
      expect(optionLabels()).toEqual(['Select organisation…', 'Red Cross (humanitarian)']);
    });

    it('a reply arriving after the next panel opened, before its own reply, is dropped', async () => {
      await renderBoard();
      const first = deferred<Organization[]>();
      const second = deferred<Organization[]>();
      eligibleOrganizations.mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
      fireEvent.click(rowButton(FIRE.ref, 'Assign'));
      fireEvent.click(rowButton(MEDICAL.ref, 'Assign'));
      await act(async () => first.resolve([FIRE_BRIGADE]));
      expect(optionLabels()).toEqual(['Select organisation…']);
      await act(async () => second.reject(new ApiError(500, 'server_error', 'Boom')));
      expect(optionLabels()).toEqual(['Select organisation…']);
    });

    it('a reply for a closed panel never fills the same row opened again', async () => {
      await renderBoard();
      const stale = deferred<Organization[]>();
      const fresh = deferred<Organization[]>();
      eligibleOrganizations.mockReturnValueOnce(stale.promise).mockReturnValueOnce(fresh.promise);
      fireEvent.click(rowButton(FIRE.ref, 'Assign'));
      fireEvent.click(rowButton(FIRE.ref, 'Close'));
      fireEvent.click(rowButton(FIRE.ref, 'Assign'));
      await act(async () => stale.resolve([RED_CROSS]));
      expect(optionLabels()).toEqual(['Select organisation…']);
      await act(async () => fresh.resolve([FIRE_BRIGADE]));
      expect(optionLabels()).toEqual(['Select organisation…', 'City Fire Brigade (fire service)']);
    });
  });

  it('a dispatch that succeeds after another panel was opened leaves that panel open', async () => {
    await renderBoard();
    await openPanel(FIRE.ref, [FIRE_BRIGADE]);
    pick(FIRE_BRIGADE.id);
    const pending = deferred<unknown>();
    assignIncident.mockReturnValueOnce(pending.promise);
    fireEvent.click(dispatchButton());
    await openPanel(MEDICAL.ref, [AMBULANCE]);
    await act(async () => pending.resolve({}));
    expect(rowButton(MEDICAL.ref, 'Close')).toBeTruthy();
    expect(optionLabels()).toEqual(['Select organisation…', 'Medical Services (ambulance service)']);
    // Said, without taking the focus away from the panel now open.
    expect(screen.getByRole('status').textContent).toBe('VLM-24-0001 dispatched to City Fire Brigade.');
    // Effects run after the next frame.
    await act(() => new Promise((done) => setTimeout(done, 50)));
    expect(screen.getByRole('status')).not.toBe(document.activeElement);
  });

  it('offers an incident that came without a time beside the others, and says how many it left out', async () => {
    const { createdAt: _time, ...untimed } = MEDICAL;
    commandIncidents.mockResolvedValue({ items: [FIRE, untimed, { ref: 'VLM-24-0009' }] } as never);
    renderScreen(<DispatchBoard />);
    expect(await screen.findByText('1 incident could not be shown.')).toBeTruthy();
    expect(screen.getByText(FIRE.ref)).toBeTruthy();
    expect(rowButton(MEDICAL.ref, 'Assign')).toBeTruthy();
    expect(screen.queryByText('No incidents to dispatch')).toBeNull();
    expect(document.body.textContent).not.toMatch(/Invalid Date|NaN/);
  });

  describe('replies that cannot be read count as failed loads, silently', () => {
    it.each([
      ['null', null],
      ['a list instead of a page', [FIRE]],
      ['a page with text items', { items: 'text' }],
      ['a page with null items', { items: null }],
      ['an incident without an id', { items: [{ ref: 'VLM-24-0009', severity: 'high' }] }],
      ['an incident with a ref that is not text', { items: [{ ...FIRE, ref: ['VLM'] }] }],
    ])('incidents as %s: the empty board, no message', async (_, reply) => {
      commandIncidents.mockReset().mockResolvedValue(reply as never);
      renderScreen(<DispatchBoard />);
      await waitFor(() => expect(commandIncidents).toHaveBeenCalled());
      await act(async () => {});
      expect(screen.getByText('No incidents to dispatch')).toBeTruthy();
      expect(screen.queryByRole('alert')).toBeNull();
    });

    it.each([
      ['null', null],
      ['a page instead of a list', { items: [FIRE_BRIGADE] }],
      ['an organisation with an id that is not text', [{ ...RED_CROSS, id: 7 }]],
    ])('eligible organisations as %s: only the placeholder, no message', async (_, reply) => {
      await renderBoard();
      eligibleOrganizations.mockResolvedValueOnce(reply as never);
      fireEvent.click(rowButton(FIRE.ref, 'Assign'));
      await waitFor(() => expect(eligibleOrganizations).toHaveBeenCalled());
      await act(async () => {});
      expect(optionLabels()).toEqual(['Select organisation…']);
      expect(dispatchButton().disabled).toBe(true);
      expect(screen.queryByRole('alert')).toBeNull();
    });
  });
});
