import { render } from '@testing-library/preact';
import { act as preactAct } from 'preact/test-utils';
import type { ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';
import { useLocation, useNavigationType, MemoryRouter, Route, Routes } from 'react-router-dom';
import type { Location, NavigationType } from 'react-router-dom';
import { vi } from 'vitest';
import { Api, type ApiRequests } from '../core/api/catalogue';
import { checkReplies } from '../core/api/replies';
import { AuthContext } from '../core/session/auth';
import { ROUTER_FUTURE } from '../app/routerFuture';
import type { SessionValue } from '../core/session/auth';
import { LiveContext } from '../core/live/liveChannel';
import type { Profile, TokenPair } from '../core/api/records';
import { ThemeProvider } from '../ui';

export interface RenderScreenOptions {
  // Members given here replace those of a signed-in citizen session.
  session?: Partial<SessionValue>;
  // The live channel's event counter, 0 by default; `setEventCount` changes it after mounting.
  eventCount?: number;
  // Where the router starts, "/" by default.
  path?: string;
  // The route pattern the screen is mounted under, so that `useParams` works ("/incidents/:id").
  routePattern?: string;
}

export const testProfile: Profile = {
  user: { fullName: 'Amina Otieno', phone: '+254700000001', email: 'amina@example.org', roles: [] },
};

export const testTokens: TokenPair = { accessToken: 'test-access-token', refreshToken: 'test-refresh-token' };

export function signedInSession(overrides: Partial<SessionValue> = {}): SessionValue {
  return {
    status: 'authenticated',
    me: testProfile,
    tokens: testTokens,
    // A test mocks the catalogue module, answers its calls with wire replies and reads the calls the
    // screen made on it; the replies are checked as the catalogue checks them (again, unmocked).
    api: checkReplies(Api as unknown as ApiRequests),
    refused: false,
    loginWithOtp: vi.fn(async () => {}),
    loginWithEmailOtp: vi.fn(async () => {}),
    logout: vi.fn(async () => {}),
    ...overrides,
  };
}

function LocationProbe({ onChange }: { onChange: (location: Location, type: NavigationType) => void }) {
  onChange(useLocation(), useNavigationType());
  return null;
}

// Renders a screen with the providers the page gives it: theme, session, live counter and a router at `path`.
// `location()` and `navigationType()` report where the router is now and how it got there.
export function renderScreen(ui: ComponentChildren, options: RenderScreenOptions = {}) {
  const session = signedInSession(options.session);
  let current: Location | null = null;
  let currentType: NavigationType | null = null;
  const pattern = options.routePattern ?? '*';
  let changeEventCount: (eventCount: number) => void = () => {};
  function LiveCounter({ children }: { children: ComponentChildren }) {
    const [eventCount, setEventCount] = useState(options.eventCount ?? 0);
    changeEventCount = setEventCount;
    return <LiveContext.Provider value={{ eventCount }}>{children}</LiveContext.Provider>;
  }
  const result = render(
    <ThemeProvider>
      <AuthContext.Provider value={session}>
        <LiveCounter>
          <MemoryRouter initialEntries={[options.path ?? '/']} future={ROUTER_FUTURE}>
            <LocationProbe
              onChange={(location, type) => {
                current = location;
                currentType = type;
              }}
            />
            <Routes>
              <Route path={pattern} element={<>{ui}</>} />
              {pattern !== '*' && <Route path="*" element={null} />}
            </Routes>
          </MemoryRouter>
        </LiveCounter>
      </AuthContext.Provider>
    </ThemeProvider>,
  );
  return {
    ...result,
    session,
    location: (): Location => current!,
    navigationType: (): NavigationType => currentType!,
    setEventCount: (eventCount: number) => act(() => changeEventCount(eventCount)),
  };
}

// A reply reaches a screen a few promise steps after it settles: the catalogue reads it on the way.
// An asynchronous `act` lets those steps run before it returns; a synchronous one stays synchronous.
const REPLY_STEPS = 4;

export function act(callback: () => void | Promise<void>): Promise<void> {
  return preactAct(() => {
    const outcome = callback();
    if (!(outcome instanceof Promise)) return outcome;
    return outcome.then(async () => {
      for (let step = 0; step < REPLY_STEPS; step += 1) await Promise.resolve();
    });
  });
}
