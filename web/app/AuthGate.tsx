import { useRef } from 'preact/hooks';
import { Navigate, Outlet, useLocation } from 'react-router-dom';
import { useAuth } from '../core/session/auth';
import { turnedAwayState } from '../screens/shared/arrival';
import { paths } from '../screens/shared/paths';
import { SplashScreen } from './SplashScreen';

// Chooses between the splash, the sign-in screen and the frame for every guarded location.
// Replacing the entry keeps the back step from returning to a page the user may not see.
// A location asked for without a session (the launcher's "Report an emergency") is where signing
// in leads; after a sign-out it is not, since nobody asked for it.
export function AuthGate() {
  const { status } = useAuth();
  const location = useLocation();
  const hadSession = useRef(false);
  if (status === 'loading') return <SplashScreen />;
  if (status === 'unauthenticated') {
    return <Navigate to={paths.signIn} replace state={hadSession.current ? undefined : turnedAwayState(location)} />;
  }
  hadSession.current = true;
  return <Outlet />;
}
