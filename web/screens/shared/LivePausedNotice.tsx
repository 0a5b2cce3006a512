import { useLivePaused } from '../../core/live/useLivePaused';
import { useTexts } from '../../i18n/LanguageProvider';

/** The dispatcher's warning that the list may be behind, while live updates have been down a while. */
export function LivePausedNotice() {
  const t = useTexts();
  if (!useLivePaused()) return null;
  return (
    <p class="notice-line" role="status">
      {t('live.paused')}
    </p>
  );
}
