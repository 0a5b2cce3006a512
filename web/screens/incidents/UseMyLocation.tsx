import { useEffect, useRef, useState } from 'preact/hooks';
import { currentPosition } from '../../core/host/currentPosition';
import { useTexts } from '../../i18n/LanguageProvider';
import { Button } from '../../ui';

interface UseMyLocationProps {
  /** The position found, each coordinate written with five decimals. */
  onPosition: (latitude: string, longitude: string) => void;
}

// Asks the engine for this computer's position; where there is none, the form stays as it was and
// a line says so.
export function UseMyLocation({ onPosition }: UseMyLocationProps) {
  const t = useTexts();
  const [locating, setLocating] = useState(false);
  const [unavailable, setUnavailable] = useState(false);
  const shown = useRef(true);
  useEffect(
    () => () => {
      shown.current = false;
    },
    [],
  );

  const locate = async () => {
    setLocating(true);
    setUnavailable(false);
    const position = await currentPosition();
    if (!shown.current) return;
    setLocating(false);
    if (position) onPosition(position.lat.toFixed(5), position.lng.toFixed(5));
    else setUnavailable(true);
  };

  return (
    <div class="report-locate">
      <Button variant="secondary" disabled={locating} onClick={() => void locate()}>
        {locating ? t('report.locating') : t('report.useMyLocation')}
      </Button>
      {unavailable && (
        <p class="text-sm text-muted" role="status">
          {t('report.positionUnavailable')}
        </p>
      )}
    </div>
  );
}
