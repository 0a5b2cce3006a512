import { render, screen, waitFor } from '@testing-library/preact';
import { MemoryRouter, useLocation } from 'react-router-dom';
import { AuthContext } from '../core/session/auth';
import type { SessionValue } from '../core/session/auth';
import { signedInSession } from '../test/render';
import { ThemeProvider } from '../ui';
import { RouteTable } from './AppRoutes';

// The screens inside the frame load their data; here every call simply stays pending.
vi.mock('../core/api/catalogue', () => ({ Api: new Proxy({}, { get: () => () => new Promise(() => {}) }) }));
import { ROUTER_FUTURE } from './routerFuture';

function renderAt(path: string, session: SessionValue) {
  let pathname = '';
  function Probe() {
    pathname = useLocation().pathname;
    return null;
  }
  const view = render(
    <ThemeProvider>
      <AuthContext.Provider value={session}>
        <MemoryRouter initialEntries={[path]} future={ROUTER_FUTURE}>
          <Probe />
          <RouteTable />
        </MemoryRouter>
      </AuthContext.Provider>
    </ThemeProvider>,
  );
  return { ...view, pathname: () => pathname };
}

const signedOut = (status: 'loading' | 'unauthenticated') => signedInSession({ status, me: null, tokens: null });

describe('the guard', () => {
  it('shows the splash alone while the session is loading', () => {
    const { container, pathname } = renderAt('/incidents', signedOut('loading'));
    expect(screen.getByTestId('splash').textContent).toBe('VELMORA');
    expect(container.querySelector('.sidebar')).toBeNull();
    expect(pathname()).toBe('/incidents');
  });

  it('sends a signed-out user to the sign-in screen', async () => {
    const { pathname } = renderAt('/report', signedOut('unauthenticated'));
    await waitFor(() => expect(pathname()).toBe('/login'));
    expect(screen.getByRole('button', { name: 'Send code' })).toBeTruthy();
  });

  it('lets a signed-in user into the frame, with the dashboard in its content area', () => {
    const { container } = renderAt('/', signedInSession());
    expect(container.querySelector('.sidebar')).not.toBeNull();
    expect(container.querySelector('.app-content h1')?.textContent).toBe('Dashboard');
  });

  it('a rendering fault in the sidebar shows the message and a way back to the dashboard, never a blank window', () => {
    const quiet = vi.spyOn(console, 'error').mockImplementation(() => {});
    const broken = signedInSession({ me: { user: null } as unknown as SessionValue['me'] });
    renderAt('/report', broken);
    expect(screen.getByRole('alert').textContent).not.toBe('');
    expect(screen.getByRole('link', { name: 'Back to the dashboard' }).getAttribute('href')).toBe('#/');
    quiet.mockRestore();
  });

  it('never guards the sign-in screen, not even while loading', () => {
    const { container } = renderAt('/login', signedOut('loading'));
    expect(screen.queryByTestId('splash')).toBeNull();
    expect(container.querySelector('.signin')).not.toBeNull();
  });
});

describe('the route table', () => {
  it.each(['/nowhere', '/incidents/7/extra', '/loginx'])('renders nothing at all for %s', (path) => {
    for (const session of [signedInSession(), signedOut('loading'), signedOut('unauthenticated')]) {
      const { container, unmount } = renderAt(path, session);
      expect(container.innerHTML).toBe('');
      unmount();
    }
  });

  it.each(['/REPORT', '/incidents/', '/Incidents/42/', '/settings'])('shows the frame for %s', (path) => {
    const { container } = renderAt(path, signedInSession());
    expect(container.querySelector('.app-frame')).not.toBeNull();
  });
});
