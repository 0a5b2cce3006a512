import { Navigate, Outlet } from 'react-router-dom';
import { useAuth } from '../core/session/auth';
import { paths } from './paths';
import { SplashScreen } from './SplashScreen';

// Chooses between the splash, the sign-in screen and the frame for every guarded location.
// Replacing the entry keeps the back step from returning to a page the user may not see.
export function AuthGate() {
  const { status } = useAuth();
  if (status === 'loading') return <SplashScreen />;
  if (status === 'unauthenticated') return <Navigate to={paths.signIn} replace />;
  return <Outlet />;
}
