import { AuthProvider } from '../core/session/auth';
import { ThemeProvider } from '../ui';
import { AppRoutes } from './AppRoutes';

// Outermost first: the theme, the session, then the live channel and the router.
export function AppRoot() {
  return (
    <ThemeProvider>
      <AuthProvider>
        <AppRoutes />
      </AuthProvider>
    </ThemeProvider>
  );
}
