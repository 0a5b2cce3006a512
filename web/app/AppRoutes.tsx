import { HashRouter, Route, Routes } from 'react-router-dom';
import { useAuth } from '../core/session/auth';
import { LiveChannel } from '../core/live/liveChannel';
import { liveAlertHandler } from '../core/live/liveAlert';
import { OutboxProvider, useOutbox } from '../core/outbox/outbox';
import { useInBackground } from '../core/host/background';
import { AppLayout } from './AppLayout';
import { AuthGate } from './AuthGate';
import { ErrorBoundary } from './ErrorBoundary';
import { paths } from '../screens/shared/paths';
import { ROUTER_FUTURE } from './routerFuture';
import { screenRoutes } from './routes';
import { SignInScreen } from '../screens/signin/SignInScreen';

// A click on a live alert opens the incident it is about, else the notification centre.
const raiseLiveAlert = liveAlertHandler((incidentId) => (incidentId === null ? paths.notifications : paths.incident(incidentId)));

// "/login" stands outside the guard and the frame. The guard and the frame are path-less layout
// routes: they match only through one of their children, so an unknown location renders nothing
// at all and the document background shows. Matching ignores letter case and a trailing slash.
// The boundary encloses everything, the sidebar included: no rendering fault leaves a blank window.
export function RouteTable() {
  return (
    <ErrorBoundary>
      <Routes>
        <Route path={paths.signIn} element={<SignInScreen />} />
        <Route element={<AuthGate />}>
          <Route element={<AppLayout />}>
            {screenRoutes.map(({ path, element }) => (
              <Route key={path} path={path} element={element} />
            ))}
          </Route>
        </Route>
      </Routes>
    </ErrorBoundary>
  );
}

// Without its window (background mode) the page keeps the session, the live channel, its desktop
// alerts and the outbox's sender, and gives back the memory of its screens: the router and every
// screen are unmounted until the window shows again, at the address the host moved it to.
function LiveRoutes({ background }: { background: boolean }) {
  const { tokens, retryProfile } = useAuth();
  const { sendNow } = useOutbox();
  // The channel encloses the router (token: the session's access token or null), so that every
  // screen, the sign-in screen included, can read its counter; signing in connects it. A
  // connection back means the server can be reached: waiting reports go at once, and an offline
  // session checks its profile.
  const connected = () => {
    sendNow();
    retryProfile();
  };
  return (
    <LiveChannel token={tokens?.accessToken ?? null} onEvent={raiseLiveAlert} onConnect={connected}>
      {background ? null : (
        <HashRouter future={ROUTER_FUTURE}>
          <RouteTable />
        </HashRouter>
      )}
    </LiveChannel>
  );
}

export function AppRoutes() {
  const background = useInBackground();
  return (
    <OutboxProvider background={background}>
      <LiveRoutes background={background} />
    </OutboxProvider>
  );
}
