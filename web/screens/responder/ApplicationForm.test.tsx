import { fireEvent, screen, waitFor } from '@testing-library/preact';
import { Api } from '../../core/api/catalogue';
import { ApiError } from '../../core/api/transport';
import type { Organization, ResponderApplication } from '../../core/api/records';
import { act, renderScreen } from '../../test/render';
import { ApplicationForm } from './ApplicationForm';
import { wireMock } from '../../test/wireMock';

vi.mock('../../core/api/catalogue', () => ({
  Api: { organizations: vi.fn(), myResponderApplications: vi.fn(), submitResponderApplication: vi.fn() },
}));

const organizations = wireMock(Api.organizations);
const myResponderApplications = wireMock(Api.myResponderApplications);
const submitResponderApplication = wireMock(Api.submitResponderApplication);

const RED_CROSS: Organization = { id: 'org-rc', name: 'Kenya Red Cross', type: 'humanitarian' };
const EMS: Organization = { id: 'org-ems', name: 'Emergency Medical Services', type: 'ambulance' };
const application = (id: string, state: string): ResponderApplication => ({
  id,
  organizationName: 'Emergency Medical Services',
  category: 'ambulance_crew',
  state,
});

const organisationList = () => screen.getByLabelText('Organisation') as HTMLSelectElement;
const categoryList = () => screen.getByLabelText('Responder category') as HTMLSelectElement;
const labels = (select: HTMLSelectElement) => Array.from(select.options).map((option) => option.textContent);
const values = (select: HTMLSelectElement) => Array.from(select.options).map((option) => option.value);
const choose = (select: HTMLSelectElement, value: string) => fireEvent.change(select, { target: { value } });
const submit = () => fireEvent.click(screen.getByRole('button', { name: 'Submit application' }));

async function renderForm() {
  const view = renderScreen(<ApplicationForm />);
  await waitFor(() => expect(organizations).toHaveBeenCalled());
  await act(async () => {});
  return view;
}

describe('responder application form', () => {
  beforeEach(() => {
    organizations.mockReset().mockResolvedValue({ items: [RED_CROSS, EMS] });
    myResponderApplications.mockReset().mockResolvedValue([]);
    submitResponderApplication.mockReset();
  });

  it('offers the organisations and the twelve categories, labelled with blanks and valued with underscores', async () => {
    await renderForm();
    expect(myResponderApplications).toHaveBeenCalledWith();
    expect(labels(organisationList())).toEqual([
      'Select organisation…',
      'Kenya Red Cross (humanitarian)',
      'Emergency Medical Services (ambulance service)',
    ]);
    expect(labels(categoryList())).toEqual([
      'Select category…', 'police officer', 'firefighter', 'paramedic', 'ambulance crew', 'doctor', 'nurse', 'red cross',
      'disaster response', 'search rescue', 'private security', 'community volunteer', 'other',
    ]);
    expect(values(categoryList())).toEqual([
      '', 'police_officer', 'firefighter', 'paramedic', 'ambulance_crew', 'doctor', 'nurse', 'red_cross',
      'disaster_response', 'search_rescue', 'private_security', 'community_volunteer', 'other',
    ]);
    expect(screen.getByText('No applications yet.')).toBeTruthy();
  });

  it('falls back to empty lists without a message when both loads fail', async () => {
    organizations.mockRejectedValueOnce(new ApiError(500, 'server_error', 'Boom'));
    myResponderApplications.mockRejectedValueOnce(new ApiError(500, 'server_error', 'Boom'));
    await renderForm();
    expect(labels(organisationList())).toEqual(['Select organisation…']);
    expect(screen.getByText('No applications yet.')).toBeTruthy();
    expect(screen.queryByText('Boom')).toBeNull();
  });

  it.each([
    ['only an organisation', RED_CROSS.id, ''],
    ['only a category', '', 'paramedic'],
    ['nothing', '', ''],
  ])('with %s chosen, asks for both and sends nothing', async (_name, organisation, category) => {
    await renderForm();
    choose(organisationList(), organisation);
    choose(categoryList(), category);
    submit();
    expect(screen.getByRole('alert').textContent).toBe('Choose an organisation and category.');
    expect(submitResponderApplication).not.toHaveBeenCalled();
  });

  it('submits, says so, reloads my applications and keeps both choices; the success line outlives later failures', async () => {
    await renderForm();
    choose(organisationList(), EMS.id);
    choose(categoryList(), 'ambulance_crew');
    submitResponderApplication.mockResolvedValueOnce({});
    myResponderApplications.mockResolvedValueOnce([application('app-9', 'submitted')]);
    submit();
    expect((await screen.findByRole('status')).textContent).toBe('Application submitted for review.');
    expect(submitResponderApplication).toHaveBeenCalledWith({ organizationId: EMS.id, category: 'ambulance_crew' });
    await screen.findByText('Emergency Medical Services · ambulance crew');
    expect(screen.getByText('Submitted').className).toBe('badge badge-muted');
    expect(myResponderApplications).toHaveBeenCalledTimes(2);
    expect(organisationList().value).toBe(EMS.id);
    expect(categoryList().value).toBe('ambulance_crew');

    submitResponderApplication.mockRejectedValueOnce(
      new ApiError(409, 'duplicate_application', 'You already have an application with this organisation awaiting review.'),
    );
    submit();
    await screen.findByText('You already have an application with this organisation awaiting review.');
    expect(screen.getByText('Application submitted for review.')).toBeTruthy();
    expect(myResponderApplications).toHaveBeenCalledTimes(2);

    choose(categoryList(), '');
    submit();
    expect(screen.getByText('Choose an organisation and category.')).toBeTruthy();
    expect(screen.getByText('Application submitted for review.')).toBeTruthy();
  });

  it.each([
    ['the fixed text for a failure that is not an error object', 'refused', 'Submit failed'],
    ['the message of a network failure', new TypeError('Failed to fetch'), 'Failed to fetch'],
  ])('a failed submission shows %s and keeps the choices', async (_name, failure, message) => {
    await renderForm();
    choose(organisationList(), RED_CROSS.id);
    choose(categoryList(), 'red_cross');
    submitResponderApplication.mockRejectedValueOnce(failure);
    submit();
    await screen.findByText(message);
    expect(screen.queryByText('Application submitted for review.')).toBeNull();
    expect(organisationList().value).toBe(RED_CROSS.id);
    expect(categoryList().value).toBe('red_cross');
  });

  it.each([
    ['null', null, null],
    ['the wrong kind of container', [RED_CROSS], { items: [application('app-1', 'submitted')] }],
    ['entries without their members', { items: [{ id: 'org-x' }] }, [{ id: 'app-1', state: 'submitted' }]],
    ['members of the wrong type', { items: [{ ...RED_CROSS, name: { text: 'x' } }] }, [{ ...application('app-1', 'submitted'), state: 7 }]],
  ])('treats replies that are %s as failed loads: empty lists, no message', async (_, organisationsReply, applicationsReply) => {
    organizations.mockReset().mockResolvedValue(organisationsReply as never);
    myResponderApplications.mockReset().mockResolvedValue(applicationsReply as never);
    await renderForm();
    await waitFor(() => expect(myResponderApplications).toHaveBeenCalled());
    expect(labels(organisationList())).toEqual(['Select organisation…']);
    expect(screen.getByText('No applications yet.')).toBeTruthy();
    expect(document.querySelector('.text-danger')).toBeNull();
  });
});
