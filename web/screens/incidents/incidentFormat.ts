import { readCoordinate } from '../../core/api/coordinates';
import type { EvidenceItem, Incident } from '../../core/api/records';
import { t } from '../../i18n/language';

// Lists, the dispatch board, the dashboard and the map name an incident by its title, else its category.
export function listHeading(incident: Pick<Incident, 'title' | 'categorySlug'>): string {
  return incident.title || incident.categorySlug || '';
}

// The detail and the assignments name an incident by its title, else its reference number.
export function detailHeading(incident: { title?: string | null; ref: string | null }): string {
  return incident.title || incident.ref || '';
}

// Coordinates may arrive as numbers or numeric text; both are written with exactly five decimals.
// They are read as strictly as the map reads them: a missing or blank one is no position at all.
export function coordinatesText(lat: unknown, lng: unknown): string {
  const latitude = readCoordinate(lat);
  const longitude = readCoordinate(lng);
  if (!Number.isFinite(latitude) || !Number.isFinite(longitude)) return t('incident.noLocation');
  return `${latitude.toFixed(5)}, ${longitude.toFixed(5)}`;
}

// Whole kilobytes, halves rounded up: 511 bytes → 0, 512 → 1, 1536 → 2.
export function kilobytes(sizeBytes: number): number {
  return Math.round(sizeBytes / 1024);
}

// A short digest and the size: "3f9a0c1b2d4e… · 2 KB".
export function evidenceSummary(item: Pick<EvidenceItem, 'sha256' | 'sizeBytes'>): string {
  const digest = item.sha256 ? `${item.sha256.slice(0, 12)}…` : '';
  const size = item.sizeBytes === null ? '' : `${kilobytes(item.sizeBytes)} KB`;
  return [digest, size].filter((part) => part !== '').join(' · ');
}
