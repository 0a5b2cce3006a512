import { AuthProvider } from '../core/session/auth';
import { ThemeProvider } from '../ui';
import { AppRoutes } from './AppRoutes';
import { LanguageProvider } from '../i18n/LanguageProvider';

// Outermost first: the language, the theme, the session, then the live channel and the router.
export function AppRoot() {
  return (
    <LanguageProvider>
      <ThemeProvider>
        <AuthProvider>
          <AppRoutes />
        </AuthProvider>
      </ThemeProvider>
    </LanguageProvider>
  );
}
