import type { Incident } from '../../core/records';
import { SeverityPalette } from '../../ui';

/** What one circle on the map needs: where, in which colour, and what its popup says. */
export interface IncidentMarker {
  lat: number;
  lng: number;
  color: string;
  ref: string;
  label: string;
}

// A plain decimal number, optionally signed and with an exponent: no hex, no blanks, no "Infinity".
const DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;

/**
 * Reads a coordinate that arrives as a number or as numeric text. Anything else — absent, null,
 * blank or non-numeric text — is NaN, so that an incident is never drawn at 0, 0 by accident
 * (Number(null) and Number('') would both give 0).
 */
export function readCoordinate(value: unknown): number {
  if (typeof value === 'number') return value;
  if (typeof value !== 'string') return Number.NaN;
  const text = value.trim();
  return DECIMAL.test(text) ? Number(text) : Number.NaN;
}

/** The circles for a list of incidents, in list order; incidents without usable coordinates are left out. */
export function buildIncidentMarkers(incidents: readonly Incident[]): IncidentMarker[] {
  const markers: IncidentMarker[] = [];
  for (const incident of incidents) {
    const lat = readCoordinate(incident.lat);
    const lng = readCoordinate(incident.lng);
    if (!Number.isFinite(lat) || !Number.isFinite(lng)) continue;
    markers.push({
      lat,
      lng,
      color: SeverityPalette(incident.severity).color,
      ref: incident.ref,
      label: (incident.title ? incident.title : incident.categorySlug) ?? '',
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
