import { fireEvent, screen, waitFor } from '@testing-library/preact';
import { Route, Routes } from 'react-router-dom';
import { Api } from '../../core/api/catalogue';
import { ApiError, ConnectionFailure } from '../../core/api/transport';
import { DesktopNotifier } from '../../core/host/desktopNotifier';
import { OutboxProvider } from '../../core/outbox/outbox';
import { OutboxStore } from '../../core/outbox/outboxStore';
import type { Incident, IncidentReport } from '../../core/api/records';
import { renderScreen, signedInSession } from '../../test/render';
// eslint-disable-next-line import-x/no-restricted-paths -- signing out with reports waiting goes through the frame's own Sign out.
import { AppLayout } from '../../app/AppLayout';
import { IncidentListScreen } from './IncidentListScreen';
import { chooseLanguage } from '../../i18n/language';

vi.mock('../../core/api/catalogue', () => ({ Api: { createIncident: vi.fn(), myIncidents: vi.fn(), commandIncidents: vi.fn() } }));
const createIncident = vi.mocked(Api.createIncident);
const myIncidents = vi.mocked(Api.myIncidents);

// The render helper's citizen is told apart by the phone number.
const ACCOUNT = '+254700000001';
const REPORT: IncidentReport = { category: 'fire', severity: 'high', title: 'Market fire', description: '', lat: -1.28, lng: 36.81 };

let notify: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  createIncident.mockReset();
  myIncidents.mockReset().mockResolvedValue([]);
  notify = vi.spyOn(DesktopNotifier, 'notify').mockResolvedValue();
});
afterEach(() => vi.restoreAllMocks());

function renderList() {
  return renderScreen(
    <OutboxProvider>
      <IncidentListScreen />
    </OutboxProvider>,
    { path: '/incidents' },
  );
}

const waitingCards = () => [...document.querySelectorAll('.waiting-card')];

describe('reports waiting to be sent, on the incident list', () => {
  it('are listed above the others with the badge and a Cancel that takes them out', async () => {
    createIncident.mockRejectedValue(new ConnectionFailure());
    await OutboxStore.add(ACCOUNT, REPORT, false, 0);
    await OutboxStore.add('+254700000002', { ...REPORT, title: 'Not mine' }, false, 0);
    renderList();
    await waitFor(() => expect(createIncident).toHaveBeenCalledTimes(1));
    await waitFor(() => expect(screen.getByRole('button', { name: 'Cancel' })).toBeTruthy());
    expect(waitingCards().map((card) => card.querySelector('.incident-card-title')!.textContent)).toEqual(['Market fire']);
    expect(waitingCards()[0].textContent).toContain('Waiting to send');

    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(waitingCards()).toHaveLength(0));
    expect(OutboxStore.entries(ACCOUNT)).toEqual([]);
    expect(OutboxStore.entries('+254700000002')).toHaveLength(1);
  });

  it('once sent: gone from the outbox, "Report sent" with the reference, and the list loaded again', async () => {
    createIncident.mockResolvedValue({ id: 'inc-9', ref: 'VLM-26-0009' } as Incident);
    await OutboxStore.add(ACCOUNT, REPORT, false, 0);
    renderList();
    await waitFor(() => expect(notify).toHaveBeenCalledWith('Report sent', 'VLM-26-0009'));
    expect(createIncident).toHaveBeenCalledWith(REPORT);
    expect(OutboxStore.entries(ACCOUNT)).toEqual([]);
    await waitFor(() => expect(myIncidents).toHaveBeenCalledTimes(2));
    expect(waitingCards()).toHaveLength(0);
  });

  it('goes at once when the engine reports that it is back online, without waiting for the next delay', async () => {
    createIncident.mockRejectedValueOnce(new ConnectionFailure()).mockResolvedValue({ id: 'inc-8', ref: 'VLM-26-0008' } as Incident);
    await OutboxStore.add(ACCOUNT, REPORT, false, 0);
    renderList();
    await waitFor(() => expect(createIncident).toHaveBeenCalledTimes(1));
    await waitFor(() => expect(waitingCards()).toHaveLength(1));
    window.dispatchEvent(new Event('online'));
    // The first delay is two seconds; this is well within it.
    await waitFor(() => expect(notify).toHaveBeenCalledWith('Report sent', 'VLM-26-0008'), { timeout: 500 });
    expect(createIncident).toHaveBeenCalledTimes(2);
  });

  it('a refusal takes it out and says why, on the list and on the desktop', async () => {
    createIncident.mockRejectedValue(new ApiError(422, 'validation_error', 'lat is out of range.'));
    await OutboxStore.add(ACCOUNT, REPORT, false, 0);
    renderList();
    expect((await screen.findByRole('alert')).textContent).toBe('Not sent: “Market fire” — lat is out of range.');
    expect(notify).toHaveBeenCalledWith('Report not sent', 'Market fire: lat is out of range.');
    expect(OutboxStore.entries(ACCOUNT)).toEqual([]);
    expect(waitingCards()).toHaveLength(0);
  });

  it("follows another window's changes to the outbox", async () => {
    createIncident.mockReturnValue(new Promise(() => {}));
    renderList();
    await waitFor(() => expect(myIncidents).toHaveBeenCalled());
    // Another window of the same profile keeps a report: this one hears of it by a storage event.
    const entry = { id: 'w2', account: ACCOUNT, report: { ...REPORT, title: 'From the other window' }, sos: false, savedAt: '2026-01-01T00:00:00Z', tries: 1, retryAt: Date.now() + 60_000 };
    localStorage.setItem('velmora.outbox', JSON.stringify([entry]));
    window.dispatchEvent(new StorageEvent('storage', { key: 'velmora.outbox' }));
    await waitFor(() => expect(waitingCards().map((card) => card.querySelector('.incident-card-title')!.textContent)).toEqual(['From the other window']));
    localStorage.removeItem('velmora.outbox');
    window.dispatchEvent(new StorageEvent('storage', { key: 'velmora.outbox' }));
    await waitFor(() => expect(waitingCards()).toHaveLength(0));
    // Not due for a minute: nothing was sent meanwhile.
    expect(createIncident).not.toHaveBeenCalled();
  });

  it('a 401 keeps it waiting and tells the user to sign in', async () => {
    createIncident.mockRejectedValue(new ApiError(401, 'unauthorized', 'Sign in to continue.'));
    await OutboxStore.add(ACCOUNT, REPORT, true, 0);
    renderList();
    // Announced as a status, beside the list's own loading status.
    const message = 'The server no longer accepts this session. Sign in again to send the waiting reports.';
    await waitFor(() => expect(screen.getAllByRole('status').map((status) => status.textContent)).toContain(message));
    expect(waitingCards()).toHaveLength(1);
    expect(OutboxStore.entries(ACCOUNT)).toHaveLength(1);
  });
});

describe("a waiting SOS's card", () => {
  afterEach(() => chooseLanguage('system'));

  const SOS: IncidentReport = { ...REPORT, title: 'SOS emergency', severity: 'critical' };
  it.each([
    ['en', new ConnectionFailure(), 'No connection — your SOS has not reached anyone yet. It is saved and will be sent automatically. If you can, call 999 or 112.'],
    ['sw', new ConnectionFailure(), 'Hakuna mtandao — SOS yako bado haijamfikia mtu yeyote. Imehifadhiwa na itatumwa yenyewe. Ikiwezekana, piga simu 999 au 112.'],
    ['en', new ApiError(401, 'unauthorized', 'Sign in to continue.'), 'Your session has ended — your SOS has not reached anyone yet. It is saved and will be sent after you sign in again. If you can, call 999 or 112.'],
    ['sw', new ApiError(401, 'unauthorized', 'Sign in to continue.'), 'Muda wako wa kuingia umekwisha — SOS yako bado haijamfikia mtu yeyote. Imehifadhiwa na itatumwa utakapoingia tena. Ikiwezekana, piga simu 999 au 112.'],
  ] as const)('in %s, after %s, says that it has not reached anyone; a waiting report does not', async (language, failure, text) => {
    chooseLanguage(language);
    createIncident.mockRejectedValue(failure);
    await OutboxStore.add(ACCOUNT, { ...REPORT, title: 'Plain report' }, false, 0);
    await OutboxStore.add(ACCOUNT, SOS, true, 0);
    renderList();
    await waitFor(() => expect(createIncident).toHaveBeenCalled());
    await waitFor(() => expect(waitingCards()).toHaveLength(2));
    const sosCard = waitingCards().find((card) => card.textContent!.includes('SOS emergency'))!;
    const reportCard = waitingCards().find((card) => card.textContent!.includes('Plain report'))!;
    await waitFor(() => expect(sosCard.querySelector('.waiting-sos-note')?.textContent).toBe(text));
    expect(reportCard.querySelector('.waiting-sos-note')).toBeNull();
  });
});

describe('sign-out while reports wait', () => {
  it.each([
    ['Cancel keeps the session', false, 0],
    ['OK signs out', true, 1],
  ])('asks first; %s, and the reports stay', async (_case, answer, signOuts) => {
    createIncident.mockReturnValue(new Promise(() => {}));
    await OutboxStore.add(ACCOUNT, REPORT, false, 0);
    const confirm = vi.spyOn(window, 'confirm').mockReturnValue(answer);
    const session = signedInSession();
    renderScreen(
      <OutboxProvider>
        <Routes>
          <Route element={<AppLayout />}>
            <Route path="incidents" element={<p>List</p>} />
          </Route>
        </Routes>
      </OutboxProvider>,
      { path: '/incidents', session },
    );
    fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    await waitFor(() =>
      expect(confirm).toHaveBeenCalledWith('1 report is waiting to be sent. Sign out anyway? It will be sent the next time you sign in.', {
        title: 'Sign out',
        okLabel: 'Sign out',
        cancelLabel: 'Stay signed in',
      }),
    );
    await waitFor(() => expect(session.logout).toHaveBeenCalledTimes(signOuts));
    expect(OutboxStore.entries(ACCOUNT)).toHaveLength(1);
  });
});
