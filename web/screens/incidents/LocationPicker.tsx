import { useEffect, useRef, useState } from 'preact/hooks';
import type { PickerMap } from './locationPickerMap';
import { readCoordinate } from './reportForm';
import { useTexts } from '../../i18n/LanguageProvider';

interface LocationPickerProps {
  latitude: string;
  longitude: string;
  /** The clicked position, each coordinate written with five decimals. */
  onPick: (latitude: string, longitude: string) => void;
}

// Where the typed coordinates make a position on the globe, the pin shows it; the checks on
// submit stay the form's own.
function pinPosition(latitude: string, longitude: string): [number, number] | null {
  const lat = readCoordinate(latitude);
  const lng = readCoordinate(longitude);
  if (lat === null || lng === null || Math.abs(lat) > 90 || Math.abs(lng) > 180) return null;
  return [lat, lng];
}

// The map's code runs only when the form opens, so the app's first paint does not pay for it.
export function LocationPicker({ latitude, longitude, onPick }: LocationPickerProps) {
  const t = useTexts();
  const container = useRef<HTMLDivElement>(null);
  const map = useRef<PickerMap | null>(null);
  // The position last chosen on the map, said by the live line under it.
  const [chosen, setChosen] = useState<[string, string] | null>(null);
  const pick = useRef(onPick);
  pick.current = (lat, lng) => {
    setChosen([lat, lng]);
    onPick(lat, lng);
  };
  const position = pinPosition(latitude, longitude);
  const shown = useRef(position);
  shown.current = position;

  useEffect(() => {
    let open = true;
    let created: PickerMap | null = null;
    void import('./locationPickerMap').then(({ createPickerMap }) => {
      if (!open || !container.current) return;
      created = createPickerMap(container.current, (lat, lng) => pick.current(lat.toFixed(5), lng.toFixed(5)));
      created.placePin(shown.current);
      map.current = created;
    });
    return () => {
      open = false;
      created?.destroy();
      map.current = null;
    };
  }, []);

  const [lat, lng] = position ?? [null, null];
  useEffect(() => {
    map.current?.placePin(lat === null || lng === null ? null : [lat, lng]);
  }, [lat, lng]);

  return (
    <div class="location-picker">
      <div ref={container} class="location-picker-map" data-testid="location-picker" role="region" aria-label={t('report.mapLabel')} />
      <p class="text-sm text-muted location-picker-hint">{t('report.mapHint')}</p>
      {/* Polite, and not a status: the form's own status line says what became of the report. */}
      <p class="visually-hidden" aria-live="polite">
        {chosen && t('report.positionChosen', { lat: chosen[0], lng: chosen[1] })}
      </p>
    </div>
  );
}
