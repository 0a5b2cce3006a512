import { fireEvent, screen, waitFor, within } from '@testing-library/preact';
import { Api } from '../../core/api/catalogue';
import { ApiError } from '../../core/api/transport';
import type { Assignment } from '../../core/api/records';
import { act, renderScreen } from '../../test/render';
import { AssignmentsView } from './AssignmentsView';
import { wireMock } from '../../test/wireMock';

vi.mock('../../core/api/catalogue', () => ({
  Api: { myAssignments: vi.fn(), respondAssignment: vi.fn(), updateAssignmentStatus: vi.fn() },
}));

const myAssignments = wireMock(Api.myAssignments);
const respondAssignment = wireMock(Api.respondAssignment);
const updateAssignmentStatus = wireMock(Api.updateAssignmentStatus);

const assignment = (status: string, overrides: Partial<Assignment> = {}): Assignment => ({
  id: 'asg-1',
  status: status as Assignment['status'],
  incident: { ref: 'VLM-24-0016', severity: 'high', title: 'Flooded homes in Kibera' },
  organization: { name: 'Kenya Red Cross' },
  ...overrides,
});

const buttons = () =>
  screen.queryAllByRole('button').map((button) => [button.textContent, button.className.replace('button button-', '')]);

async function renderWith(...lists: Assignment[][]) {
  for (const list of lists) myAssignments.mockResolvedValueOnce(list);
  const view = renderScreen(<AssignmentsView />);
  await waitFor(() => expect(myAssignments).toHaveBeenCalled());
  await act(async () => {});
  return view;
}

describe('assignments view', () => {
  beforeEach(() => {
    myAssignments.mockReset();
    respondAssignment.mockReset();
    updateAssignmentStatus.mockReset();
  });

  it.each([
    ['assigned', [['Accept', 'primary'], ['Decline', 'secondary']]],
    ['accepted', [['En route', 'secondary'], ['Arrived', 'secondary'], ['Assisting', 'secondary'], ['Resolve', 'primary']]],
    ['en_route', [['Arrived', 'secondary'], ['Assisting', 'secondary'], ['Resolve', 'primary']]],
    ['arrived', [['En route', 'secondary'], ['Assisting', 'secondary'], ['Resolve', 'primary']]],
    ['assistance_in_progress', [['En route', 'secondary'], ['Arrived', 'secondary'], ['Assisting', 'secondary'], ['Resolve', 'primary']]],
    ['resolved', []],
    ['cancelled', []],
    ['declined', []],
    ['EN_ROUTE', []],
  ])('status %s offers %j', async (status, expected) => {
    await renderWith([assignment(status)]);
    expect(buttons()).toEqual(expected);
  });

  it('shows ref, severity, status and organisation badges, and the title', async () => {
    await renderWith([assignment('en_route')]);
    const card = screen.getByText('Flooded homes in Kibera').closest('.card') as HTMLElement;
    expect(within(card).getByText('VLM-24-0016').className).toBe('incident-ref');
    expect(within(card).getByText('High').className).toBe('badge badge-accent');
    expect(within(card).getByText('En route').className).toBe('badge badge-warning');
    expect(within(card).getByText('Kenya Red Cross').className).toBe('badge badge-muted');
  });

  it('shows the ref twice for an untitled incident and unknown values raw in the muted tone', async () => {
    await renderWith([assignment('on_hold', { incident: { ref: 'VLM-24-0099', severity: 'extreme' as never, title: null } })]);
    expect(screen.getAllByText('VLM-24-0099')).toHaveLength(2);
    expect(screen.getByText('Extreme').className).toBe('badge badge-muted');
    expect(screen.getByText('on_hold').className).toBe('badge badge-muted');
  });

  it('shows the empty state for an empty list', async () => {
    await renderWith([]);
    expect(screen.getByText('No assignments')).toBeTruthy();
    expect(screen.getByText('You have no active dispatch assignments.')).toBeTruthy();
  });

  it.each([
    ['its message', new ApiError(401, 'invalid_token', 'The access token is not valid.'), 'The access token is not valid.'],
    ['the fixed text', { status: 500 }, 'Failed to load assignments'],
  ])('a failed load over an empty list shows only the error, by %s', async (_name, failure, message) => {
    myAssignments.mockRejectedValueOnce(failure);
    await renderWith();
    expect(screen.getByRole('alert').textContent).toBe(message);
    expect(screen.queryByText('No assignments')).toBeNull();
  });

  it.each([
    ['Accept', 'assigned', () => expect(respondAssignment).toHaveBeenCalledWith('asg-1', true)],
    ['Decline', 'assigned', () => expect(respondAssignment).toHaveBeenCalledWith('asg-1', false)],
    ['En route', 'accepted', () => expect(updateAssignmentStatus).toHaveBeenCalledWith('asg-1', 'en_route')],
    ['Arrived', 'en_route', () => expect(updateAssignmentStatus).toHaveBeenCalledWith('asg-1', 'arrived')],
    ['Assisting', 'arrived', () =>
      expect(updateAssignmentStatus).toHaveBeenCalledWith('asg-1', 'assistance_in_progress')],
    ['Resolve', 'assistance_in_progress', () =>
      expect(updateAssignmentStatus).toHaveBeenCalledWith('asg-1', 'resolved')],
  ])('"%s" on %s sends its request once, then reloads the list', async (label, status, sent) => {
    await renderWith([assignment(status)], [assignment('resolved')]);
    respondAssignment.mockResolvedValue({});
    updateAssignmentStatus.mockResolvedValue({});
    fireEvent.click(screen.getByRole('button', { name: label }));
    await waitFor(() => expect(myAssignments).toHaveBeenCalledTimes(2));
    sent();
    expect(respondAssignment.mock.calls.length + updateAssignmentStatus.mock.calls.length).toBe(1);
    // Exactly three arguments: a decline carries no reason.
    expect([...respondAssignment.mock.calls, ...updateAssignmentStatus.mock.calls][0]).toHaveLength(2);
    await waitFor(() => expect(screen.getByText('Resolved')).toBeTruthy());
    expect(buttons()).toEqual([]);
  });

  it.each([
    ['its message', new ApiError(409, 'invalid_state', 'This assignment is arrived; it cannot move to en route.'),
      'This assignment is arrived; it cannot move to en route.'],
    ['the fixed text', 'refused', 'Action failed'],
  ])('a failed action shows %s, keeps the list and does not reload', async (_name, failure, message) => {
    await renderWith([assignment('arrived')]);
    updateAssignmentStatus.mockRejectedValueOnce(failure);
    fireEvent.click(screen.getByRole('button', { name: 'En route' }));
    expect(await screen.findByRole('alert')).toHaveProperty('textContent', message);
    expect(myAssignments).toHaveBeenCalledTimes(1);
    expect(screen.getByText('Arrived', { selector: '.badge' })).toBeTruthy();
  });

  it('the next action clears a shown error; a failed reload after it shows its own and keeps the list', async () => {
    await renderWith([assignment('assigned')]);
    respondAssignment.mockRejectedValueOnce(new ApiError(503, 'unavailable', 'Try later'));
    fireEvent.click(screen.getByRole('button', { name: 'Accept' }));
    await screen.findByRole('alert');

    respondAssignment.mockResolvedValueOnce({});
    myAssignments.mockRejectedValueOnce(new ApiError(500, 'server_error', 'Reload failed'));
    fireEvent.click(screen.getByRole('button', { name: 'Accept' }));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Reload failed'));
    expect(screen.getByRole('button', { name: 'Accept' })).toBeTruthy();

    // And the action after that takes the reload's message away too.
    respondAssignment.mockResolvedValueOnce({});
    myAssignments.mockResolvedValueOnce([assignment('accepted')]);
    fireEvent.click(screen.getByRole('button', { name: 'Accept' }));
    await screen.findByRole('button', { name: 'En route' });
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
