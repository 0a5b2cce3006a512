import { Button, formatTimeOfDay } from '../../ui';
import { useTexts } from '../../i18n/LanguageProvider';

/** Above data that stays shown after a failed refresh: when it was loaded, and a way to try again. */
export function RefreshFailedNotice({ loaded }: { loaded: { refreshFailed: boolean; loadedAt: number | null; reload: () => void } }) {
  const t = useTexts();
  if (!loaded.refreshFailed || loaded.loadedAt === null) return null;
  return (
    <div class="notice-line" role="status">
      <span>{t('refresh.failed', { time: formatTimeOfDay(loaded.loadedAt) })}</span>
      <Button variant="secondary" onClick={loaded.reload}>
        {t('refresh.retry')}
      </Button>
    </div>
  );
}
