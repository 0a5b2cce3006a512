import type { Incident } from '../../core/api/records';
import { listHeading } from '../incidents/incidentFormat';
import { SeverityPalette } from '../../ui';

/** What one circle on the map needs: where, in which colour, and what its popup says. */
export interface IncidentMarker {
  lat: number;
  lng: number;
  color: string;
  ref: string;
  label: string;
}

/** The circles for a list of incidents, in list order; incidents without a position are left out. */
export function buildIncidentMarkers(incidents: readonly Incident[]): IncidentMarker[] {
  const markers: IncidentMarker[] = [];
  for (const incident of incidents) {
    const { lat, lng } = incident;
    if (lat === null || lng === null) continue;
    markers.push({
      lat,
      lng,
      color: SeverityPalette(incident.severity).color,
      ref: incident.ref,
      label: listHeading(incident),
    });
  }
  return markers;
}

/** The popup of a circle: the reference in bold, then the title or category, both as plain text. */
export function buildPopupContent(marker: Pick<IncidentMarker, 'ref' | 'label'>): HTMLElement {
  const content = document.createElement('div');
  content.className = 'map-popup';
  const ref = document.createElement('strong');
  ref.textContent = marker.ref;
  content.append(ref, document.createElement('br'), document.createTextNode(marker.label));
  return content;
}
