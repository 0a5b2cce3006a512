import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { useLoad } from '../../core/load/useLoad';
import { SeverityChips } from '../shared/ToggleChips';
import { createIncidentMap, type IncidentMap } from './incidentMap';
import { buildIncidentMarkers } from './incidentMarkers';
import { useTexts } from '../../i18n/LanguageProvider';
import './map.css';

/** Every incident of the network as a coloured circle on a street map. */
export function MapScreen() {
  const t = useTexts();
  const containerRef = useRef<HTMLDivElement>(null);
  const mapRef = useRef<IncidentMap | null>(null);

  // The widget is built only once the container is on screen, and torn down when the screen goes,
  // so every showing starts again at the initial view.
  useEffect(() => {
    const container = containerRef.current;
    if (!container || mapRef.current) return;
    const map = createIncidentMap(container);
    mapRef.current = map;
    return () => {
      map.destroy();
      mapRef.current = null;
    };
  }, []);

  // A user the server refuses, or a reply that cannot be read, simply shows no circles.
  const { data: incidents } = useLoad({
    load: (api) => api.commandIncidents(),
    failureText: null,
  });

  // The severity chips narrow the circles at once, without asking the server again.
  const [severities, setSeverities] = useState<string[]>([]);
  const shown = useMemo(
    () => (incidents ?? []).filter((incident) => severities.length === 0 || severities.includes(incident.severity)),
    [incidents, severities],
  );

  useEffect(() => {
    mapRef.current?.drawIncidents(buildIncidentMarkers(shown));
  }, [shown]);

  // The map draws no header; its heading is there for screen readers, and the map is a named region.
  return (
    <div class="map-page">
      <h1 class="visually-hidden">{t('map.title')}</h1>
      <div class="map-chips">
        <SeverityChips chosen={severities} onChange={setSeverities} />
      </div>
      <div ref={containerRef} class="map-screen" role="region" aria-label={t('map.region')} data-testid="incident-map" />
    </div>
  );
}
