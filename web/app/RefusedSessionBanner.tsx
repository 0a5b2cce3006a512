import { useAuth } from '../core/session/auth';
import { Button } from '../ui';
import { useTexts } from '../i18n/LanguageProvider';

// The server has stopped accepting the session's token (expired, or revoked elsewhere). Nothing
// refreshes it, so the way on is to sign in again; the screens keep showing their own failures.
export function RefusedSessionBanner() {
  const t = useTexts();
  const { refused, logout } = useAuth();
  if (!refused) return null;
  // Signing out opens the sign-in screen; a pair that cannot be deleted leaves the banner in place.
  const signInAgain = () => {
    logout().catch(() => {});
  };
  return (
    <div class="session-banner" role="alert">
      <span>{t('frame.sessionRefused')}</span>
      <Button variant="primary" onClick={signInAgain}>
        {t('frame.signInAgain')}
      </Button>
    </div>
  );
}
