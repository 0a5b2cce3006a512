import { useAuth } from '../core/session/auth';
import { formatTimeOfDay } from '../ui';
import { useTexts } from '../i18n/LanguageProvider';

// A start without the server: the screens show what was last known, and reports wait in the outbox.
export function OfflineBanner() {
  const t = useTexts();
  const { knownAt, refused } = useAuth();
  // A refused session has its own banner, which says what to do.
  if (knownAt === null || refused) return null;
  return (
    <div class="session-banner offline-banner" role="status">
      <span>{t('offline.banner', { time: formatTimeOfDay(knownAt) })}</span>
    </div>
  );
}
