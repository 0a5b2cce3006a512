import { fireEvent, screen, waitFor } from '@testing-library/preact';
import { Api } from '../../core/api/catalogue';
import { ApiError } from '../../core/api/transport';
import { renderScreen } from '../../test/render';
import { SignInScreen } from './SignInScreen';
import { wireMock } from '../../test/wireMock';

vi.mock('../../core/api/catalogue', () => ({
  Api: { requestOtp: vi.fn(), requestEmailOtp: vi.fn() },
}));

const requestOtp = wireMock(Api.requestOtp);
const requestEmailOtp = wireMock(Api.requestEmailOtp);

function renderSignIn() {
  return renderScreen(<SignInScreen />, { path: '/login', routePattern: '/login' });
}

const mainButton = () => screen.getByRole('button', { name: /Send code|Verify & sign in|Please wait…/ }) as HTMLButtonElement;
const identifierField = () => screen.getByLabelText(/Phone number|Email address/) as HTMLInputElement;
const codeField = () => screen.queryByLabelText('One-time code') as HTMLInputElement | null;
const type = (field: HTMLInputElement, text: string) => fireEvent.input(field, { target: { value: text } });

// The field of the failed step is marked invalid and described by the message; every field is required.
function expectInvalid(field: HTMLInputElement) {
  expect(field.getAttribute('aria-invalid')).toBe('true');
  expect(document.getElementById(field.getAttribute('aria-describedby')!)).toBe(screen.getByRole('alert'));
  for (const each of document.querySelectorAll('input')) expect(each.getAttribute('aria-required')).toBe('true');
}

async function reachVerifyStep(identifier = '+254700000001', devCode: string | null = '482913') {
  requestOtp.mockResolvedValueOnce({ devCode });
  type(identifierField(), identifier);
  fireEvent.click(mainButton());
  await waitFor(() => expect(codeField()).not.toBeNull());
}

describe('sign-in screen', () => {
  beforeEach(() => {
    requestOtp.mockReset();
    requestEmailOtp.mockReset();
  });

  it('starts in phone mode and keeps Send code disabled until something is typed, spaces included', async () => {
    renderSignIn();
    expect(screen.getByText('Phone number')).toBeTruthy();
    expect(identifierField().placeholder).toBe('+254…');
    expect(mainButton().textContent).toBe('Send code');
    expect(mainButton().disabled).toBe(true);
    requestOtp.mockResolvedValueOnce({});
    type(identifierField(), '   ');
    expect(mainButton().disabled).toBe(false);
    fireEvent.click(mainButton());
    await waitFor(() => expect(codeField()).not.toBeNull());
    expect(requestOtp).toHaveBeenCalledWith('   ', 'login');
  });

  it('moves to the verify step with the sandbox code, the identifier locked and Verify waiting for a code', async () => {
    renderSignIn();
    await reachVerifyStep();
    expect(identifierField().disabled).toBe(true);
    expect(codeField()!.placeholder).toBe('123456');
    expect(screen.getByText('Sandbox code: 482913')).toBeTruthy();
    expect(mainButton().textContent).toBe('Verify & sign in');
    expect(mainButton().disabled).toBe(true);
    type(codeField()!, '482913');
    expect(mainButton().disabled).toBe(false);
  });

  it('shows no sandbox line when the reply has no code', async () => {
    renderSignIn();
    await reachVerifyStep('+254700000001', null);
    expect(screen.queryByText(/Sandbox code/)).toBeNull();
  });

  it('is busy while the request runs', async () => {
    let answer: (value: { devCode: string }) => void = () => {};
    requestOtp.mockReturnValueOnce(new Promise((resolve) => (answer = resolve)));
    renderSignIn();
    type(identifierField(), '+254700000001');
    fireEvent.click(mainButton());
    await waitFor(() => expect(mainButton().textContent).toBe('Please wait…'));
    expect(mainButton().disabled).toBe(true);
    answer({ devCode: '1' });
    await waitFor(() => expect(mainButton().textContent).toBe('Verify & sign in'));
  });

  it.each([
    ['an API error', new ApiError(429, 'rate_limited', 'Too many requests, try later'), 'Too many requests, try later'],
    ['a rejection that is no error', 'keychain locked', 'Request failed'],
  ])('shows the failure of a code request: %s', async (_case, failure, message) => {
    requestOtp.mockRejectedValueOnce(failure);
    renderSignIn();
    type(identifierField(), '+254700000001');
    fireEvent.click(mainButton());
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe(message));
    expect(codeField()).toBeNull();
    expect(mainButton().textContent).toBe('Send code');
    expectInvalid(identifierField());
  });

  it.each([
    ['an API error', new ApiError(400, 'invalid_code', 'Invalid or expired code'), 'Invalid or expired code'],
    ['a rejection that is no error', 'keychain locked', 'Verification failed'],
  ])('keeps the step and the code when verification fails: %s', async (_case, failure, message) => {
    const { session } = renderSignIn();
    vi.mocked(session.loginWithOtp).mockRejectedValueOnce(failure);
    await reachVerifyStep();
    type(codeField()!, '000000');
    fireEvent.click(mainButton());
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe(message));
    expect(codeField()!.value).toBe('000000');
    expect(mainButton().textContent).toBe('Verify & sign in');
    expectInvalid(codeField()!);
  });

  it('signs in by phone and leaves for the dashboard, replacing the sign-in entry', async () => {
    const { session, location, navigationType } = renderSignIn();
    await reachVerifyStep('+254700000001');
    type(codeField()!, '482913');
    fireEvent.click(mainButton());
    await waitFor(() => expect(location().pathname).toBe('/'));
    expect(session.loginWithOtp).toHaveBeenCalledWith('+254700000001', '482913', 'login');
    expect(navigationType()).toBe('REPLACE');
  });

  it('signs in by e-mail through the e-mail operations', async () => {
    const { session, location } = renderSignIn();
    fireEvent.click(screen.getByRole('button', { name: 'Email' }));
    expect(screen.getByText('Email address')).toBeTruthy();
    requestEmailOtp.mockResolvedValueOnce({ devCode: '111222' });
    type(identifierField(), 'amina@example.org');
    fireEvent.click(mainButton());
    await waitFor(() => expect(codeField()).not.toBeNull());
    expect(requestEmailOtp).toHaveBeenCalledWith('amina@example.org', 'login');
    type(codeField()!, '111222');
    fireEvent.click(mainButton());
    await waitFor(() => expect(location().pathname).toBe('/'));
    expect(session.loginWithEmailOtp).toHaveBeenCalledWith('amina@example.org', '111222', 'login');
    expect(requestOtp).not.toHaveBeenCalled();
  });

  it('choosing a mode in the verify step returns to the first step, clears the code and keeps the identifier', async () => {
    renderSignIn();
    await reachVerifyStep('+254700000001');
    type(codeField()!, '4829');
    fireEvent.click(screen.getByRole('button', { name: 'Email' }));
    expect(codeField()).toBeNull();
    expect(screen.getByText('Email address')).toBeTruthy();
    expect(identifierField().value).toBe('+254700000001');
    expect(identifierField().disabled).toBe(false);
    requestEmailOtp.mockResolvedValueOnce({});
    fireEvent.click(mainButton());
    await waitFor(() => expect(codeField()).not.toBeNull());
    expect(codeField()!.value).toBe('');
  });

  it('Back keeps the typed code for the next request', async () => {
    renderSignIn();
    await reachVerifyStep();
    type(codeField()!, '4829');
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    expect(codeField()).toBeNull();
    expect(identifierField().disabled).toBe(false);
    expect(screen.queryByRole('button', { name: 'Back' })).toBeNull();
    requestOtp.mockResolvedValueOnce({ devCode: '555' });
    fireEvent.click(mainButton());
    await waitFor(() => expect(codeField()).not.toBeNull());
    expect(codeField()!.value).toBe('4829');
    expect(screen.getByText('Sandbox code: 555')).toBeTruthy();
  });
});
