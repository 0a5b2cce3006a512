import { fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { useState } from 'preact/hooks';
import { MemoryRouter, useLocation } from 'react-router-dom';
import { AuthContext, type SessionValue } from '../core/session/auth';
import { signedInSession } from '../test/render';
import { ThemeProvider } from '../ui';
import { RouteTable } from './AppRoutes';
import { ROUTER_FUTURE } from './routerFuture';

// The code request answers; every load of the screens stays pending.
vi.mock('../core/api/catalogue', () => ({
  Api: new Proxy({} as Record<string, unknown>, {
    get: (_target, name) => (name === 'requestOtp' ? async () => ({ devCode: '111111' }) : () => new Promise(() => {})),
  }),
}));

// A session that signs in and out as the real one does, as far as the guard and the screens see.
function renderApp(path: string, startSignedIn = false) {
  let pathname = '';
  let signOut = () => {};
  function Probe() {
    pathname = useLocation().pathname;
    return null;
  }
  function Session() {
    const [signedIn, setSignedIn] = useState(startSignedIn);
    signOut = () => setSignedIn(false);
    const session: SessionValue = signedIn
      ? signedInSession()
      : signedInSession({ status: 'unauthenticated', me: null, tokens: null, loginWithOtp: async () => setSignedIn(true) });
    return (
      <AuthContext.Provider value={session}>
        <MemoryRouter initialEntries={[path]} future={ROUTER_FUTURE}>
          <Probe />
          <RouteTable />
        </MemoryRouter>
      </AuthContext.Provider>
    );
  }
  render(
    <ThemeProvider>
      <Session />
    </ThemeProvider>,
  );
  return { pathname: () => pathname, signOut: () => signOut() };
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;

// Signs in from the keyboard alone: Enter in the phone field, then Enter in the code field.
async function signInWithEnter() {
  fireEvent.input(field('Phone number'), { target: { value: '+254700100001' } });
  fireEvent.submit(field('Phone number').form!);
  await waitFor(() => expect(document.activeElement).toBe(field('One-time code')));
  fireEvent.input(field('One-time code'), { target: { value: '111111' } });
  fireEvent.submit(field('One-time code').form!);
}

describe('signing in', () => {
  it('from the keyboard leads to the location asked for, with its heading focused', async () => {
    const app = renderApp('/report');
    await waitFor(() => expect(app.pathname()).toBe('/login'));
    await signInWithEnter();
    await waitFor(() => expect(app.pathname()).toBe('/report'));
    await waitFor(() => expect(document.activeElement?.tagName).toBe('H1'));
    expect(document.activeElement?.textContent).toBe('Report emergency');
  });

  it.each([
    ['a start at the sign-in screen', '/login'],
    ['a start at the dashboard', '/'],
  ])('after %s leads to the dashboard', async (_case, path) => {
    const app = renderApp(path);
    await waitFor(() => expect(app.pathname()).toBe('/login'));
    await signInWithEnter();
    await waitFor(() => expect(document.activeElement?.textContent).toBe('Dashboard'));
    expect(app.pathname()).toBe('/');
  });

  it('after a sign-out leads to the dashboard, not to the screen the user left', async () => {
    const app = renderApp('/settings', true);
    app.signOut();
    await waitFor(() => expect(app.pathname()).toBe('/login'));
    await signInWithEnter();
    await waitFor(() => expect(app.pathname()).toBe('/'));
  });
});
