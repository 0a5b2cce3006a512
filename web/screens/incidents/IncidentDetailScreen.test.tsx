import { fireEvent, screen, waitFor } from '@testing-library/preact';
import { Api } from '../../core/api/catalogue';
import { ApiError, ConnectionFailure } from '../../core/api/transport';
import type { EvidenceItem, Incident } from '../../core/api/records';
import { requestReload } from '../../core/load/reloadSignal';
import { act, renderScreen } from '../../test/render';
import { IncidentDetailScreen } from './IncidentDetailScreen';
import { coordinatesText, evidenceSummary } from './incidentFormat';
import { deferred } from '../../test/deferred';
import { wireMock } from '../../test/wireMock';

vi.mock('../../core/api/catalogue', () => ({
  Api: { incident: vi.fn(), incidentEvidence: vi.fn(), uploadEvidence: vi.fn(), categories: vi.fn() },
}));

const getIncident = wireMock(Api.incident);
const getEvidence = wireMock(Api.incidentEvidence);
const uploadEvidence = wireMock(Api.uploadEvidence);
const categories = wireMock(Api.categories);

const DIGEST = '3f9a0c1b2d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8';

const baseIncident: Incident = {
  id: 'inc-1',
  ref: 'VLM-24-0001',
  title: 'Fire at the market',
  description: 'Smoke over the stalls.',
  categorySlug: 'fire',
  severity: 'critical',
  status: 'assigned',
  lat: -1.2864,
  // As the server may send it: numeric text.
  lng: '36.8172' as unknown as number,
  createdAt: '2024-05-01T10:00:00Z',
  updates: [
    { id: 'u1', toStatus: 'received', note: 'Report received', createdAt: '2024-05-01T10:00:00Z' },
    { id: 'u2', toStatus: 'en_route', note: null, createdAt: '2024-05-01T10:05:00Z' },
    { id: 'u3', toStatus: 'on_hold' as never, createdAt: '2024-05-01T10:06:00Z' },
  ],
};

const evidence = (id: string, sizeBytes: number, fileName = `${id}.jpg`): EvidenceItem => ({ id, fileName, sha256: DIGEST, sizeBytes });

const renderDetail = () =>
  renderScreen(<IncidentDetailScreen />, { path: '/incidents/inc-1', routePattern: '/incidents/:id' });

const addFileButton = () => screen.getByRole('button', { name: /Add file|Uploading…/ }) as HTMLButtonElement;
const evidenceNames = () => [...document.querySelectorAll('.evidence-name')].map((name) => name.textContent);

function chooseFile(file: File) {
  const picker = screen.getByTestId('evidence-picker') as HTMLInputElement;
  Object.defineProperty(picker, 'files', { value: [file], configurable: true });
  fireEvent.change(picker);
}

describe('incident detail formatting', () => {
  it.each([
    [1536, `${DIGEST.slice(0, 12)}… · 2 KB`],
    [511, `${DIGEST.slice(0, 12)}… · 0 KB`],
    [512, `${DIGEST.slice(0, 12)}… · 1 KB`],
    [0, `${DIGEST.slice(0, 12)}… · 0 KB`],
    [1024 * 1024, `${DIGEST.slice(0, 12)}… · 1024 KB`],
  ])('an evidence file of %i bytes reads %s', (sizeBytes, text) => {
    expect(evidenceSummary({ sha256: DIGEST, sizeBytes })).toBe(text);
  });

  it.each<[number | null, number | null, string]>([
    [-1.2864, 36.8172, '-1.28640, 36.81720'],
    [0, 0, '0.00000, 0.00000'],
    [4.123456, -0.000004, '4.12346, -0.00000'],
    [null, 36.8, 'Location not given'],
    [-1.2, null, 'Location not given'],
  ])('a position %s, %s reads %s', (lat, lng, text) => {
    expect(coordinatesText({ lat, lng })).toBe(text);
  });
});

describe('incident detail', () => {
  beforeEach(() => {
    getIncident.mockReset();
    getEvidence.mockReset();
    uploadEvidence.mockReset();
    categories.mockReset().mockResolvedValue([{ slug: 'fire', labelEn: 'Fire' }]);
  });

  it('a reload that succeeds (F5) takes away the message of the load that failed', async () => {
    getIncident.mockRejectedValueOnce(new ConnectionFailure()).mockResolvedValue(baseIncident);
    getEvidence.mockResolvedValue([]);
    renderDetail();
    expect((await screen.findByRole('alert')).textContent).toBe('No connection — check the network and try again.');
    act(() => requestReload());
    await screen.findByRole('heading', { level: 1, name: 'Fire at the market' });
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.queryByText('Failed to load incident')).toBeNull();
  });

  it('loads the incident and its evidence together and shows every section', async () => {
    getIncident.mockResolvedValue(baseIncident);
    getEvidence.mockResolvedValue([evidence('a', 1536, 'photo.jpg'), evidence('b', 511, 'notes.txt')]);
    renderDetail();
    expect(screen.getByText('Loading…')).toBeTruthy();
    await screen.findByRole('heading', { level: 1, name: 'Fire at the market' });
    // The window is named after the incident, as a dispatcher calls it.
    await waitFor(() => expect(document.title).toBe('VLM-24-0001 — VELMORA'));
    expect(getIncident).toHaveBeenCalledWith('inc-1');
    expect(getEvidence).toHaveBeenCalledWith('inc-1');
    expect(screen.getByText('VLM-24-0001')).toBeTruthy();
    const badges = [...document.querySelectorAll('.incident-badges .badge')].map((badge) => [badge.textContent, badge.className]);
    // Each badge says its kind to assistive technology; the category by the label the form offered.
    expect(badges).toEqual([
      ['Severity: Critical', 'badge badge-danger-solid'],
      ['Status: Assigned', 'badge badge-warning'],
      ['Category: Fire', 'badge badge-muted'],
    ]);
    expect(screen.getByText('Smoke over the stalls.')).toBeTruthy();
    expect(screen.getByText('-1.28640, 36.81720')).toBeTruthy();
    expect(screen.getByText(`Reported ${new Date('2024-05-01T10:00:00Z').toLocaleString()}`)).toBeTruthy();
    expect(screen.getByText('Evidence (2)')).toBeTruthy();
    expect(evidenceNames()).toEqual(['photo.jpg', 'notes.txt']);
    const sizes = [...document.querySelectorAll('.evidence-meta')].map((meta) => meta.textContent);
    expect(sizes).toEqual([`${DIGEST.slice(0, 12)}… · 2 KB`, `${DIGEST.slice(0, 12)}… · 0 KB`]);
    const timeline = [...document.querySelectorAll('.timeline-status')].map((status) => status.textContent);
    expect(timeline).toEqual(['Received', 'En route', 'on_hold']);
    expect(screen.getByText('Report received')).toBeTruthy();
  });

  it.each([
    ['a category the list does not have', async () => categories.mockResolvedValue([{ slug: 'flood', labelEn: 'Flood' }])],
    ['categories that cannot be loaded', async () => categories.mockRejectedValue(new TypeError('Failed to fetch'))],
  ])('shows the slug as sent for %s, with no message', async (_case, arrange) => {
    await arrange();
    getIncident.mockResolvedValue(baseIncident);
    getEvidence.mockResolvedValue([]);
    renderDetail();
    await screen.findByRole('heading', { level: 1, name: 'Fire at the market' });
    await waitFor(() => expect(categories).toHaveBeenCalled());
    await act(async () => {});
    expect(document.querySelectorAll('.incident-badges .badge')[2].textContent).toBe('Category: fire');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('names an untitled incident by its reference and says when there is no evidence or timeline', async () => {
    getIncident.mockResolvedValue({ ...baseIncident, title: null, description: '', updates: undefined });
    getEvidence.mockResolvedValue([]);
    renderDetail();
    await screen.findByRole('heading', { level: 1, name: 'VLM-24-0001' });
    expect(screen.getByText('Evidence (0)')).toBeTruthy();
    expect(screen.getByText('No evidence uploaded.')).toBeTruthy();
    expect(screen.getByText('No status updates yet.')).toBeTruthy();
    expect(document.querySelector('.incident-description')).toBeNull();
  });

  it.each([
    ['missing', { lat: undefined, lng: undefined }],
    ['null', { lat: null, lng: null }],
    ['blank', { lat: ' ', lng: '' }],
  ])('says "Location not given" for coordinates that are %s, never 0, 0', async (_case, position) => {
    getIncident.mockResolvedValue({ ...baseIncident, ...position } as unknown as Incident);
    getEvidence.mockResolvedValue([]);
    renderDetail();
    await screen.findByRole('heading', { level: 1, name: 'Fire at the market' });
    expect(screen.getByText('Location not given')).toBeTruthy();
    expect(screen.queryByText(/0\.00000/)).toBeNull();
  });

  it.each([
    ['the server message', new ApiError(404, 'not_found', 'Incident not found'), 'Incident not found'],
    ['the fixed text', 'boom', 'Failed to load incident'],
    ['the fixed text, for an error without a message', new ApiError(500, 'internal', ''), 'Failed to load incident'],
  ])('shows a failed first load as %s in place of the view', async (_case, failure, text) => {
    getIncident.mockResolvedValue(baseIncident);
    getEvidence.mockRejectedValue(failure);
    renderDetail();
    expect((await screen.findByRole('alert')).textContent).toBe(text);
    expect(screen.queryByRole('heading', { level: 1 })).toBeNull();
  });

  it('uploads a chosen file without a kind, shows Uploading… meanwhile, then reloads incident and evidence', async () => {
    getIncident.mockResolvedValue(baseIncident);
    getEvidence.mockResolvedValueOnce([]).mockResolvedValueOnce([evidence('a', 2048, 'scene.png')]);
    const upload = deferred<unknown>();
    uploadEvidence.mockReturnValue(upload.promise);
    renderDetail();
    await screen.findByText('Evidence (0)');

    const picker = screen.getByTestId('evidence-picker') as HTMLInputElement;
    const openPicker = vi.spyOn(picker, 'click').mockImplementation(() => {});
    fireEvent.click(addFileButton());
    expect(openPicker).toHaveBeenCalledOnce();

    const file = new File(['%PDF'], 'report.pdf', { type: 'application/pdf' });
    chooseFile(file);
    // No kind: the catalogue's default "image" is sent whatever the file is.
    expect(uploadEvidence).toHaveBeenCalledWith('inc-1', file, undefined, expect.any(Object));
    expect(addFileButton().textContent).toBe('Uploading…');
    expect(addFileButton().disabled).toBe(true);

    await act(async () => upload.resolve({}));
    await waitFor(() => expect(evidenceNames()).toEqual(['scene.png']));
    expect(screen.getByText('Evidence (1)')).toBeTruthy();
    expect(addFileButton().textContent).toBe('Add file');
    expect(getIncident).toHaveBeenCalledTimes(2);
  });

  it('keeps the incident on screen after a failed upload, shows the message, and clears it at the next attempt', async () => {
    getIncident.mockResolvedValue(baseIncident);
    getEvidence.mockResolvedValue([evidence('a', 1536, 'photo.jpg')]);
    uploadEvidence.mockRejectedValueOnce(new ApiError(413, 'too_large', 'File too large')).mockReturnValueOnce(new Promise(() => {}));
    renderDetail();
    await screen.findByText('Evidence (1)');

    chooseFile(new File(['x'], 'huge.mov'));
    expect((await screen.findByRole('alert')).textContent).toBe('File too large');
    expect(screen.getByRole('heading', { level: 1, name: 'Fire at the market' })).toBeTruthy();
    expect(evidenceNames()).toEqual(['photo.jpg']);
    expect(addFileButton().disabled).toBe(false);
    expect(getIncident).toHaveBeenCalledOnce();

    chooseFile(new File(['y'], 'small.jpg'));
    await waitFor(() => expect(screen.queryByRole('alert')).toBeNull());
    expect(addFileButton().textContent).toBe('Uploading…');
  });

  // The server as the upload meets it: the file is stored once its last byte has arrived, whatever
  // becomes of the connection after that; an abort before then leaves nothing behind.
  function uploadingServer() {
    const stored: EvidenceItem[] = [];
    let transfer: Parameters<typeof Api.uploadEvidence>[3];
    let file: Blob;
    let breakOff!: (failure: unknown) => void;
    getEvidence.mockImplementation(async () => [...stored]);
    uploadEvidence.mockImplementation(
      (_id, chosen, _kind, options) =>
        new Promise((_resolve, reject) => {
          transfer = options;
          file = chosen;
          breakOff = reject;
          options?.signal?.addEventListener('abort', () => reject(new DOMException('The upload was cancelled.', 'AbortError')));
        }),
    );
    return {
      stored,
      progress: (sent: number) => act(() => transfer!.onProgress!(sent, file.size)),
      lastByteSent: () =>
        act(() => {
          transfer!.onProgress!(file.size, file.size);
          stored.push(evidence('ev-kept', file.size, (file as File).name));
          transfer!.onSent!();
        }),
      connectionBreaks: () => act(async () => breakOff(new ConnectionFailure())),
    };
  }

  it('shows the upload\'s progress as a bar with its percentage; Cancel stops it with no error, the detail staying usable', async () => {
    getIncident.mockResolvedValue(baseIncident);
    const server = uploadingServer();
    renderDetail();
    await screen.findByText('Evidence (0)');
    chooseFile(new File(['x'.repeat(4000)], 'video.mp4'));
    const bar = screen.getByRole('progressbar', { name: 'Upload progress' });
    expect(bar.getAttribute('aria-valuenow')).toBe('0');

    server.progress(1500);
    expect(bar.getAttribute('aria-valuenow')).toBe('37');
    expect(screen.getByText('37%')).toBeTruthy();
    expect(screen.getByRole('heading', { level: 1, name: 'Fire at the market' })).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(screen.queryByRole('progressbar')).toBeNull());
    expect(screen.queryByRole('alert')).toBeNull();
    expect(addFileButton().textContent).toBe('Add file');
    expect(server.stored).toEqual([]);
    expect(getIncident).toHaveBeenCalledOnce();
  });

  it('once the last byte is sent there is no Cancel but "Processing…"; a connection that breaks then loads the evidence again', async () => {
    getIncident.mockResolvedValue(baseIncident);
    const server = uploadingServer();
    renderDetail();
    await screen.findByText('Evidence (0)');
    chooseFile(new File(['x'.repeat(4000)], 'video.mp4'));
    server.progress(3999);
    expect(screen.getByRole('button', { name: 'Cancel' })).toBeTruthy();

    server.lastByteSent();
    await screen.findByText('Processing…');
    expect(screen.queryByRole('button', { name: 'Cancel' })).toBeNull();
    expect(screen.queryByRole('progressbar')).toBeNull();

    await server.connectionBreaks();
    await screen.findByText('Evidence (1)');
    expect(evidenceNames()).toEqual(['video.mp4']);
    expect(screen.queryByText('Processing…')).toBeNull();
    expect((await screen.findByRole('alert')).textContent).toBe('The connection broke after the file was sent. The evidence list shows what the server kept.');
    expect(addFileButton().textContent).toBe('Add file');
  });

  it('keeps the incident after a failed reload after an upload, says since when, and Retry loads it again', async () => {
    getIncident.mockResolvedValueOnce(baseIncident).mockRejectedValueOnce(new ApiError(503, 'unavailable', 'Reload failed'));
    getEvidence.mockResolvedValue([]);
    uploadEvidence.mockResolvedValueOnce({}).mockReturnValueOnce(new Promise(() => {}));
    renderDetail();
    await screen.findByText('Evidence (0)');
    chooseFile(new File(['x'], 'a.jpg'));
    await screen.findByText(/^Could not refresh — showing what was loaded at \d{1,2}:\d{2}( [AP]M)?\.$/);
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByRole('heading', { level: 1, name: 'Fire at the market' })).toBeTruthy();
    getIncident.mockResolvedValueOnce(baseIncident);
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    await waitFor(() => expect(screen.queryByText(/^Could not refresh — showing what was loaded at \d{1,2}:\d{2}( [AP]M)?\.$/)).toBeNull());
    expect(getIncident).toHaveBeenCalledTimes(3);
  });
});
