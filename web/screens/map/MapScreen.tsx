import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { useLoad } from '../../core/load/useLoad';
import { SeverityChips } from '../shared/ToggleChips';
import type { IncidentMap } from './incidentMap';
import { buildIncidentMarkers, type IncidentMarker } from './incidentMarkers';
import { useTexts } from '../../i18n/LanguageProvider';
import './map.css';
import { RefreshFailedNotice } from '../shared/RefreshFailedNotice';
import { MapIncidentList } from './MapIncidentList';

/** Every incident of the network as a coloured circle on a street map. */
export function MapScreen() {
  const t = useTexts();
  const containerRef = useRef<HTMLDivElement>(null);
  const mapRef = useRef<IncidentMap | null>(null);

  // The circles the map draws once it is there.
  const shownRef = useRef<IncidentMarker[]>([]);

  // The widget is built only once the container is on screen, and torn down when the screen goes,
  // so every showing starts again at the initial view. The map's code (the engine's map library
  // among it) runs the first time the screen opens, so the app's start does not pay for it.
  useEffect(() => {
    const container = containerRef.current;
    if (!container || mapRef.current) return;
    let open = true;
    let map: IncidentMap | null = null;
    void import('./incidentMap').then(({ createIncidentMap }) => {
      if (!open) return;
      map = createIncidentMap(container);
      map.drawIncidents(shownRef.current);
      mapRef.current = map;
    });
    return () => {
      open = false;
      map?.destroy();
      mapRef.current = null;
    };
  }, []);

  // A user the server refuses, or a reply that cannot be read, simply shows no circles.
  const loaded = useLoad({
    load: (api) => api.commandIncidents(),
    failureText: null,
  });

  const incidents = loaded.data;

  // The severity chips narrow the circles at once, without asking the server again.
  const [severities, setSeverities] = useState<string[]>([]);
  const shown = useMemo(
    () => (incidents ?? []).filter((incident) => severities.length === 0 || severities.includes(incident.severity)),
    [incidents, severities],
  );

  useEffect(() => {
    shownRef.current = buildIncidentMarkers(shown);
    mapRef.current?.drawIncidents(shownRef.current);
  }, [shown]);

  // The map draws no header; its heading is there for screen readers, and the map is a named region.
  return (
    <div class="map-page">
      <h1 class="visually-hidden">{t('map.title')}</h1>
      <RefreshFailedNotice loaded={loaded} />
      <div class="map-chips">
        <SeverityChips chosen={severities} onChange={setSeverities} />
      </div>
      <div ref={containerRef} class="map-screen" role="region" aria-label={t('map.region')} data-testid="incident-map" />
      {/* The map's text alternative, next after it in the Tab order. */}
      <MapIncidentList incidents={shown} />
    </div>
  );
}
