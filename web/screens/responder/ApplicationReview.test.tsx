import { fireEvent, screen, waitFor, within } from '@testing-library/preact';
import { Api } from '../../core/api/catalogue';
import { ApiError } from '../../core/api/transport';
import type { ResponderApplication } from '../../core/api/records';
import { act, renderScreen } from '../../test/render';
import { ApplicationReview } from './ApplicationReview';
import { deferred } from '../../test/deferred';
import { wireMock } from '../../test/wireMock';

vi.mock('../../core/api/catalogue', () => ({
  Api: { listResponderApplications: vi.fn(), reviewResponderApplication: vi.fn() },
}));

const listResponderApplications = wireMock(Api.listResponderApplications);
const reviewResponderApplication = wireMock(Api.reviewResponderApplication);

const application = (id: string, state: string, fullName = 'Halima Abdi'): ResponderApplication => ({
  id,
  organizationName: 'Kenya Red Cross',
  category: 'community_volunteer',
  state,
  applicant: { fullName },
});

async function renderReview(...pages: ResponderApplication[][]) {
  for (const items of pages) listResponderApplications.mockResolvedValueOnce({ items });
  const view = renderScreen(<ApplicationReview />);
  await waitFor(() => expect(screen.queryByText('Loading…')).toBeNull());
  return view;
}

const cardOf = (name: string) => screen.getByText(name).closest('.card') as HTMLElement;

describe('responder application review', () => {
  beforeEach(() => {
    listResponderApplications.mockReset();
    reviewResponderApplication.mockReset();
  });

  it('shows the loading state until the list arrives, then one card per application', async () => {
    const pending = deferred<{ items: ResponderApplication[] }>();
    listResponderApplications.mockReturnValueOnce(pending.promise);
    renderScreen(<ApplicationReview />);
    expect(screen.getByText('Loading…')).toBeTruthy();
    await act(async () => pending.resolve({ items: [application('app-1', 'submitted')] }));
    expect(listResponderApplications).toHaveBeenCalledWith();
    expect(within(cardOf('Halima Abdi')).getByText('Kenya Red Cross · community volunteer')).toBeTruthy();
  });

  it.each([
    ['submitted', 'Submitted', ['Approve', 'Reject']],
    ['under_review', 'Under review', ['Approve', 'Reject']],
    ['approved', 'Approved', []],
    ['rejected', 'Rejected', []],
    ['Submitted', 'Submitted', []],
    ['withdrawn', 'withdrawn', []],
  ])('an application in state %s shows "%s" and offers %j', async (state, badge, expected) => {
    await renderReview([application('app-1', state)]);
    const card = cardOf('Halima Abdi');
    expect(within(card).getByText(badge).className).toBe('badge badge-muted');
    expect(within(card).queryAllByRole('button').map((button) => button.textContent)).toEqual(expected);
  });

  it.each([
    ['fails', () => listResponderApplications.mockRejectedValueOnce(new ApiError(403, 'forbidden', 'Only agency administrators review.'))],
    ['is empty', () => listResponderApplications.mockResolvedValueOnce({ items: [] })],
  ])('shows the empty state when the list %s', async (_name, arrange) => {
    arrange();
    renderScreen(<ApplicationReview />);
    expect(await screen.findByText('No applications to review')).toBeTruthy();
    expect(screen.queryByText('Only agency administrators review.')).toBeNull();
  });

  it.each([
    ['Approve', 'approve', 'approved'],
    ['Reject', 'reject', 'rejected'],
  ] as const)('"%s" sends the decision and reloads with the loading state meanwhile', async (label, decision, decided) => {
    await renderReview([application('app-1', 'submitted'), application('app-2', 'approved', 'Esther Achieng')]);
    const reload = deferred<{ items: ResponderApplication[] }>();
    listResponderApplications.mockReturnValueOnce(reload.promise);
    reviewResponderApplication.mockResolvedValueOnce({});
    fireEvent.click(within(cardOf('Halima Abdi')).getByRole('button', { name: label }));
    await screen.findByText('Loading…');
    expect(reviewResponderApplication).toHaveBeenCalledWith('app-1', { decision });
    await act(async () => reload.resolve({ items: [application('app-1', decided)] }));
    expect(within(cardOf('Halima Abdi')).queryAllByRole('button')).toEqual([]);
  });

  it('a refused decision shows nothing and reloads; the buttons stay if the server kept the state', async () => {
    await renderReview([application('app-1', 'under_review')], [application('app-1', 'under_review')]);
    reviewResponderApplication.mockRejectedValueOnce(new ApiError(409, 'invalid_state', 'This application was already approved.'));
    fireEvent.click(screen.getByRole('button', { name: 'Approve' }));
    await waitFor(() => expect(listResponderApplications).toHaveBeenCalledTimes(2));
    await waitFor(() => expect(screen.queryByText('Loading…')).toBeNull());
    expect(screen.queryByText('This application was already approved.')).toBeNull();
    expect(within(cardOf('Halima Abdi')).queryAllByRole('button').map((button) => button.textContent)).toEqual(['Approve', 'Reject']);
  });

  it.each([
    ['null', null],
    ['a list instead of a page', [application('app-1', 'submitted')]],
    ['a page with null items', { items: null }],
    ['an application without an id', { items: [{ organizationName: 'Kenya Red Cross', category: 'doctor', state: 'submitted' }] }],
    ['an application whose state is not text', { items: [{ ...application('app-1', 'submitted'), state: { s: 1 } }] }],
  ])('treats a reply that is %s as a failed load: the empty state, no message', async (_, reply) => {
    listResponderApplications.mockResolvedValueOnce(reply as never);
    renderScreen(<ApplicationReview />);
    expect(await screen.findByText('No applications to review')).toBeTruthy();
    expect(screen.queryByText('Loading…')).toBeNull();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('a list that fails to load again after a decision stays under the line with Retry, which loads it again', async () => {
    const refreshFailed = /^Could not refresh — showing what was loaded at \d{1,2}:\d{2}( [AP]M)?\.$/;
    await renderReview([application('app-1', 'submitted')]);
    reviewResponderApplication.mockResolvedValueOnce(undefined);
    listResponderApplications.mockRejectedValueOnce(new ApiError(503, 'unavailable', 'Down'));
    fireEvent.click(within(cardOf('Halima Abdi')).getByText('Approve'));
    await screen.findByText(refreshFailed);
    expect(within(cardOf('Halima Abdi')).getByText('Submitted')).toBeTruthy();

    listResponderApplications.mockResolvedValueOnce({ items: [application('app-1', 'approved')] });
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    await waitFor(() => expect(screen.queryByText(refreshFailed)).toBeNull());
    expect(within(cardOf('Halima Abdi')).getByText('Approved')).toBeTruthy();
  });
});
