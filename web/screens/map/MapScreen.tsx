import { useEffect, useRef, useState } from 'preact/hooks';
import { Api } from '../../core/api';
import { useAuth } from '../../core/auth';
import type { Incident } from '../../core/records';
import { createIncidentMap, type IncidentMap } from './incidentMap';
import { buildIncidentMarkers } from './incidentMarkers';
import './map.css';

/** Every incident of the network as a coloured circle on a street map. */
export function MapScreen() {
  const { tokens } = useAuth();
  const token = tokens?.accessToken;
  const containerRef = useRef<HTMLDivElement>(null);
  const mapRef = useRef<IncidentMap | null>(null);
  const [incidents, setIncidents] = useState<Incident[]>([]);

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

  useEffect(() => {
    if (!token) return;
    let current = true;
    Api.commandIncidents(token).then(
      (page) => current && setIncidents(page?.items ?? []),
      // A user the server refuses simply sees no circles.
      () => current && setIncidents([]),
    );
    return () => {
      // A reply for a token that is gone, or for a screen that was left, is not drawn.
      current = false;
    };
  }, [token]);

  useEffect(() => {
    mapRef.current?.drawIncidents(buildIncidentMarkers(incidents));
  }, [incidents]);

  // The map draws no header; its heading is there for screen readers, and the map is a named region.
  return (
    <>
      <h1 class="visually-hidden">Map</h1>
      <div ref={containerRef} class="map-screen" role="region" aria-label="Incident map" data-testid="incident-map" />
    </>
  );
}
