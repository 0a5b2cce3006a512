import { useLiveChannel } from '../core/live/liveChannel';
import { useTexts } from '../i18n/LanguageProvider';

/** The live channel's state in the sidebar's footer: a dot for the eye, the word for everyone. */
export function LiveStatusIndicator() {
  const t = useTexts();
  const { status } = useLiveChannel();
  return (
    <div class="live-status" data-status={status} role="status">
      <span class="live-status-dot" aria-hidden="true" />
      {t(`live.${status}`)}
    </div>
  );
}
