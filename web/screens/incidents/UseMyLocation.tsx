import { useEffect } from 'preact/hooks';
import { currentPosition } from '../../core/host/currentPosition';
import { useAction } from '../../core/load/useAction';
import { useTexts } from '../../i18n/LanguageProvider';
import { Button } from '../../ui';

interface UseMyLocationProps {
  /** The position fields as they stand: a change while the engine is asked drops its answer. */
  latitude: string;
  longitude: string;
  /** The position found, each coordinate written with five decimals. */
  onPosition: (latitude: string, longitude: string) => void;
}

// Without a position the action fails with no message of its own, so its failure text is shown.
async function locate() {
  const position = await currentPosition();
  if (!position) throw new Error();
  return position;
}

// Asks the engine for this computer's position; where there is none, the form stays as it was and
// a line says so. The engine may take many seconds: a position typed or picked meanwhile is the
// user's choice, and the late answer must not replace it.
export function UseMyLocation({ latitude, longitude, onPosition }: UseMyLocationProps) {
  const t = useTexts();
  const { run, busy, error, drop } = useAction({ failureText: t('report.positionUnavailable') });
  useEffect(() => {
    if (busy) drop();
    // Only a change of the fields drops the answer, not the start of the request.
  }, [latitude, longitude]);

  return (
    <div class="report-locate">
      <Button
        variant="secondary"
        disabled={busy}
        onClick={() => void run(locate, (position) => onPosition(position.lat.toFixed(5), position.lng.toFixed(5)))}
      >
        {busy ? t('report.locating') : t('report.useMyLocation')}
      </Button>
      {error && (
        <p class="text-sm text-muted" role="status">
          {error}
        </p>
      )}
    </div>
  );
}
